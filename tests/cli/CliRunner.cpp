// SPDX-License-Identifier: MIT
#include "CliRunner.h"

#include "cli/Cli.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark::test {

// Only "Time: " followed by two digits, a colon and two digits is masked. "Time: 00:01" becomes
// "Time: nn:ss", while "Time: 100:05" is left as it is.
std::string maskTime(const std::string& out)
{
    return std::regex_replace(out, std::regex("Time: [0-9][0-9]:[0-9][0-9]"), "Time: nn:ss");
}

// argv[0] is the program name. The other pointers point into the strings of arguments, which
// outlive the call.
CliOutcome runCli(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv { "quillmark-cli" };
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const int status = cli::run(static_cast<int>(argv.size()), argv.data(), out, err, false);
    return { status, out.str(), err.str() };
}

CliOutcome runCliProgram(const std::vector<std::string>& arguments)
{
    return runBuiltProgram("quillmark-cli", arguments);
}

// Runs the launcher, with the peak file and then the program as its first arguments. The child's
// stdout and stderr go to files in a temporary folder, which are read back after waitpid.
CliOutcome runBuiltProgram(
    const std::string& name, const std::vector<std::string>& arguments, const std::string& workingDir)
{
    TempDir dir;
    const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr"), peakPath = dir.file("peak");
    const std::string launcher = std::string(QUILLMARK_BIN_DIR) + "/quillmark_peak_launcher";
    const std::string program = std::string(QUILLMARK_BIN_DIR) + "/" + name;
    std::vector<char*> argv { const_cast<char*>(launcher.c_str()), const_cast<char*>(peakPath.c_str()),
        const_cast<char*>(program.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Exit 126 marks a failed chdir, kept apart from 127, which marks a failed execv.
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0)
            ::_exit(126);
        ::execv(launcher.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    long peakKiB = -1;
    // peakKiB stays -1 when the launcher wrote no peak file or no number.
    if (std::FILE* peak = std::fopen(peakPath.c_str(), "r")) {
        if (std::fscanf(peak, "%ld", &peakKiB) != 1)
            peakKiB = -1;
        std::fclose(peak);
    }
    // A run ended by a signal gives status -1.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath), peakKiB };
}

StartedProgram::StartedProgram(
    const std::string& name, const std::vector<std::string>& arguments, const ProcessSetup& setup)
{
    // mkdtemp fills the XXXXXX of pattern in place and creates the folder. m_folder copies the
    // result.
    char pattern[] = "/tmp/quillmark-run-XXXXXX";
    m_folder = ::mkdtemp(pattern);
    // With "-", m_outPath is "-", which is outside m_folder, so wait() reads no output back.
    m_outPath = setup.stdoutPath.empty() ? m_folder + "/stdout" : setup.stdoutPath;
    m_errPath = m_folder + "/stderr";
    const std::string program = std::string(QUILLMARK_BIN_DIR) + "/" + name;
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int feed[2] = { -1, -1 };
    // O_CLOEXEC keeps the write end out of the executed program, so it sees end of file once the
    // feeder closes it. dup2 onto stdin makes a descriptor without that flag. If pipe2 fails, the
    // child inherits the test's stdin.
    if (setup.stdinPipe && ::pipe2(feed, O_CLOEXEC) != 0)
        feed[0] = feed[1] = -1;
    m_pid = ::fork();
    if (m_pid == 0) {
        if (feed[0] >= 0)
            ::dup2(feed[0], STDIN_FILENO);
        const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
        if (setup.stdoutPath == "-") {
            ::close(STDOUT_FILENO);
        } else {
            const int out = ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::close(out);
        }
        if (setup.fileSizeLimit >= 0) {
            // The soft and hard limits are both set to the same byte count.
            const rlimit limit { static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The test's own blocked or ignored signals are not the program's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // exec keeps ignored dispositions, and the SIG_IGN for SIGPIPE set below by an earlier
        // StartedProgram would otherwise reach the program.
        for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE })
            std::signal(signal, SIG_DFL);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (feed[0] >= 0) {
        // A program that stops reading early must not end the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        ::close(feed[0]);
        // Writes stdinText through partial writes. It stops on the first failed write, for example
        // once the program has closed its input, then closes the pipe to mark end of file.
        m_feeder = std::thread([fd = feed[1], text = setup.stdinText] {
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
                if (wrote <= 0)
                    break;
                done += static_cast<std::size_t>(wrote);
            }
            ::close(fd);
        });
    }
}

// If wait() was never called, the child is killed and reaped here. Its exit makes the feeder's
// writes fail, so the join returns. The folder is removed last.
StartedProgram::~StartedProgram()
{
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_feeder.joinable())
        m_feeder.join();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

long long StartedProgram::bytesRead() const
{
    // /proc/<pid>/io holds "key: value" pairs. rchar is the count of bytes passed through read
    // calls. An unreadable file gives -1.
    std::ifstream io("/proc/" + std::to_string(m_pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

CliOutcome StartedProgram::wait()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
    if (m_feeder.joinable())
        m_feeder.join();
    // A signal gives 128 plus its number, for example 137 for SIGKILL (9).
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ostringstream outText, errText;
    // Only a file of the runner's own is read back: a device such as /dev/full would never end.
    if (m_outPath.rfind(m_folder + "/", 0) == 0) {
        std::ifstream out(m_outPath, std::ios::binary);
        outText << out.rdbuf();
    }
    std::ifstream err(m_errPath, std::ios::binary);
    errText << err.rdbuf();
    return { code, outText.str(), errText.str() };
}

} // namespace quillmark::test
