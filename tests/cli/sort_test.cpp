// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using quillmark::test::CliOutcome;
using quillmark::test::readFile;
using quillmark::test::runCli;
using quillmark::test::runCliProgram;
using quillmark::test::TempDir;

namespace {

// Shorthand used to check that work files are gone after a run.
bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The inputs mix line ends. a.txt has CRLF lines and no final line end; b.txt starts with a bare
// LF and splits two addresses with a bare CR. Joined, sorted and with duplicates dropped, a@x and
// b@x appear once each, every line ending in CRLF.
TEST(SortCommand, SortsJoinedInputsAndDeletesItsWorkFiles)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "c@x\r\na@x\r\nb@x");
    const std::string b = dir.write("b.txt", "\nb@x\ra@x\r\n");
    // The sort runs once with the default memory and once with --memory 64, and both must give the
    // same file.
    for (const char* memory : { "", "64" }) {
        std::vector<std::string> arguments { "sort", a, b, "-o", dir.file("sorted list.txt") };
        // An empty entry means no --memory option.
        if (*memory)
            arguments.insert(arguments.end(), { "--memory", memory });
        const CliOutcome outcome = runCli(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // The caption's time is two digits, a colon and two digits.
        EXPECT_TRUE(std::regex_match(outcome.out, std::regex("Sort file done\\. Time: [0-9]{2}:[0-9]{2}\n")))
            << outcome.out;
        EXPECT_EQ(readFile(dir.file("sorted list.txt")), "a@x\r\nb@x\r\nc@x\r\n");
        // The merge and duplicate work files sit in the output's folder and must be removed once
        // the run ends.
        EXPECT_FALSE(exists(dir.file("merglist.tmp")));
        EXPECT_FALSE(exists(dir.file("duplist.tmp")));
        EXPECT_EQ(readFile(a), "c@x\r\na@x\r\nb@x");
    }
}

// Checks made before the sort refuse with status 2. An output that is a folder passes them and
// fails only when the run opens it, so it ends with status 1 and the system's text.
TEST(SortCommand, RefusalsAndFailuresGiveTheirStatusAndText)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "a\r\n");
    std::filesystem::create_directory(dir.file("sub"));
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case table[] = {
        { "no input", { "sort", "-o", dir.file("out.txt") }, 2,
            "quillmark-cli: You must add the files you want to sort.\n" },
        { "missing output folder", { "sort", a, "-o", dir.file("no/out.txt") }, 2,
            "quillmark-cli: Invalid path for: " + dir.file("no/out.txt") + "\n" },
        { "missing input", { "sort", a, dir.file("b.txt"), "-o", dir.file("out.txt") }, 2,
            "quillmark-cli: Invalid path or file name for: " + dir.file("b.txt") + "\n" },
        { "output is the input", { "sort", a, "-o", a }, 2,
            "quillmark-cli: The output file is the same file as one of the input files: " + a + "\n" },
        { "output is a folder", { "sort", a, "-o", dir.file("sub") }, 1,
            "quillmark-cli: Sort File: " + dir.file("sub") + ": Is a directory\n" },
    };
    for (const auto& row : table) {
        const CliOutcome outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.name;
        EXPECT_EQ(outcome.err, row.err) << row.name;
        EXPECT_EQ(outcome.out, "") << row.name;
        // No row leaves a merge work file behind.
        EXPECT_FALSE(exists(dir.file("merglist.tmp"))) << row.name;
    }
    EXPECT_EQ(readFile(a), "a\r\n");
}

TEST(SortCommand, RealProgramExitsZeroWithTheCaption)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "b\r\na\r\na\r\n");
    // b, a, a sorts to a, b: the repeated a is written once.
    const CliOutcome outcome = runCliProgram({ "sort", a, "-o", dir.file("out.txt") });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("Sort file done. Time: ", 0), 0u);
    EXPECT_EQ(readFile(dir.file("out.txt")), "a\r\nb\r\n");
}

TEST(SortCommand, ASecondSortIntoTheFolderIsRefusedWhileTheFirstHoldsItsWorkFile)
{
    // An exclusive flock on merglist.tmp stands for another sort running in the same folder. The
    // refused run must touch neither the old output nor either work file. Once the lock is
    // released, the next run replaces the output and deletes both leftover work files.
    TempDir dir;
    const std::string a = dir.write("a.txt", "b\r\na\r\n");
    const std::string out = dir.write("out.txt", "old\r\n");
    const std::string mergeList = dir.write("merglist.tmp", "the other run's list\r\n");
    const std::string dupList = dir.write("duplist.tmp", "the other run's copies\r\n");
    // The other run: it holds the lock on its merge work file for as long as it runs.
    const int other = ::open(mergeList.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The lock belongs to the open file description, and O_CLOEXEC on the open above keeps any
    // program the test execs from holding it past ::close.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const CliOutcome refused = runCli({ "sort", a, "-o", out });
    EXPECT_EQ(refused.status, 1);
    // The refusal counts as a run failure, status 1, and names the locked work file.
    EXPECT_EQ(refused.err, "quillmark-cli: Sort File: " + mergeList + ": The work file is in use by another sort\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(readFile(out), "old\r\n");
    EXPECT_EQ(readFile(mergeList), "the other run's list\r\n");
    EXPECT_EQ(readFile(dupList), "the other run's copies\r\n");
    ::close(other);
    // Once the other run has ended, its files are taken over like any left by an earlier run.
    const CliOutcome after = runCli({ "sort", a, "-o", out });
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(readFile(out), "a\r\nb\r\n");
    EXPECT_FALSE(exists(mergeList));
    EXPECT_FALSE(exists(dupList));
}

// A built program started in the background with an argument list, its output going to files of its own.
pid_t startProgram(const std::string& name, const std::vector<std::string>& arguments, const std::string& logFolder)
{
    // The program is found by name in the build's binary folder, so the same helper starts
    // quillmark-cli and fsort.
    const std::string program = std::string(QUILLMARK_BIN_DIR) + "/" + name;
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // argv and the log paths are built before fork. The child only resets signals, redirects its
    // output and execs.
    const std::string outPath = logFolder + "/stdout", errPath = logFolder + "/stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        // The signals reach the program as they would from a terminal, whatever this process inherited.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Ignored signals stay ignored across exec and the signal mask is inherited, so without
        // this reset the signal the test sends might not reach the program as intended.
        for (const int signal : { SIGINT, SIGTERM, SIGHUP })
            std::signal(signal, SIG_DFL);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // Returns the child's pid, or -1 if fork failed, which the caller's ASSERT_GT catches.
    return child;
}

// True once the process has begun to put sorted lines into files of folder: it holds one open that has no name
// there, or a run file with a name is there.
bool writingSortedLines(pid_t pid, const std::string& folder)
{
    std::error_code ignored;
    // Each entry of /proc/<pid>/fd is a link to an open file, and Linux appends " (deleted)" to
    // the target of a file unlinked while open. Errors, such as the process having ended, leave
    // the loop empty.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind(folder + "/", 0) == 0 && target.ends_with(" (deleted)"))
            return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        // A named run file is one whose name begins with .sortrun-.
        if (entry.path().filename().string().rfind(".sortrun-", 0) == 0)
            return true;
    }
    return false;
}

TEST(SortInterrupted, CtrlCOrTerminationLeavesTheOldOutputAndNoFileOfTheSort)
{
    // About 120 MB of addresses in random order; sorted with a small memory budget, so runs go to disk.
    TempDir source;
    const std::string input = source.file("large list.txt");
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::mt19937 random(5);
        char line[64];
        // 4,000,000 lines of 29 bytes each (user, 8 digits, @example, 3 digits, .com and CRLF)
        // make 116,000,000 bytes. The fixed seed 5 gives the same file on every run.
        for (int i = 0; i < 4000000; ++i) {
            const int length = std::snprintf(line, sizeof line, "user%08u@example%03u.com\r\n",
                static_cast<unsigned>(random() % 100000000), static_cast<unsigned>(random() % 1000));
            std::fwrite(line, 1, static_cast<std::size_t>(length), file);
        }
        ASSERT_EQ(std::fclose(file), 0);
    }
    // The hash is taken once and compared after all four runs, so no interrupted sort may change
    // the input.
    const std::uint64_t inputHash = quillmark::test::contentHash(input);
    struct Row
    {
        const char* name;
        std::string program;
        std::function<std::vector<std::string>(const TempDir& folder)> arguments;
        int signal;
    };
    const auto sortCommand = [&](const TempDir& folder) {
        // 16777216 is 16 × 2^20.
        return std::vector<std::string> { "sort", input, "-o", folder.file("sorted.txt"), "--memory", "16777216" };
    };
    // fsort takes its options as /X=value arguments and also writes a duplicates file, which is
    // why the folder holds an old duplicates list too.
    const auto fsortCommand = [&](const TempDir& folder) {
        return std::vector<std::string> { "/I=" + input, "/O=" + folder.file("sorted.txt"),
            "/D=" + folder.file("duplicates.txt"), "/M=16M" };
    };
    const Row table[] = {
        { "quillmark-cli sort, SIGTERM", "quillmark-cli", sortCommand, SIGTERM },
        { "quillmark-cli sort, Ctrl-C", "quillmark-cli", sortCommand, SIGINT },
        { "fsort, SIGTERM", "fsort", fsortCommand, SIGTERM },
        { "fsort, Ctrl-C", "fsort", fsortCommand, SIGINT },
    };
    for (const auto& row : table) {
        // Logs go to a separate folder, so the program's stdout and stderr files are not counted
        // among the checked folder's entries.
        TempDir folder, logs;
        folder.write("sorted.txt", "old sorted list\r\n");
        folder.write("duplicates.txt", "old duplicates\r\n");
        const auto before = quillmark::test::folderEntries(folder.path());
        const pid_t child = startProgram(row.program, row.arguments(folder), logs.path());
        ASSERT_GT(child, 0) << row.name;
        int status = 0;
        bool ended = false;
        // The loop polls every millisecond. waitpid with WNOHANG reaps the child if it has already
        // ended; otherwise the loop stops once the program is writing sorted runs. The signal
        // therefore arrives mid-sort, while the program has files of its own to clean up.
        while (!(ended = ::waitpid(child, &status, WNOHANG) == child) && !writingSortedLines(child, folder.path()))
            ::usleep(1000);
        // A sort that finished before writing a run would test nothing about interruption, so its
        // stderr is shown.
        ASSERT_FALSE(ended) << row.name << ": ended before it wrote a sorted run; " << readFile(logs.file("stderr"));
        ASSERT_EQ(::kill(child, row.signal), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Ended by the signal itself after its cleanup, so a shell shows 128 + the signal and stops its loop.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
            << row.name << ": status " << status << "; " << readFile(logs.file("stderr"));
        // The same names as before means no run files, no partly written output and no new
        // duplicates file.
        EXPECT_EQ(quillmark::test::folderEntries(folder.path()), before) << row.name << ": files of the sort left";
        EXPECT_EQ(readFile(folder.file("sorted.txt")), "old sorted list\r\n") << row.name;
        EXPECT_EQ(readFile(folder.file("duplicates.txt")), "old duplicates\r\n") << row.name;
    }
    EXPECT_EQ(quillmark::test::contentHash(input), inputHash);
}
} // namespace

namespace {

TEST(SortCommand, IgnoreCaseKeepsTheFirstSpelling)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "Bob@Example.org\r\nalice@x\r\nbob@example.org\r\n");
    const CliOutcome outcome = runCli({ "sort", list, "-o", dir.file("sorted.txt"), "--ignore-case" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(dir.file("sorted.txt")), "Bob@Example.org\r\nalice@x\r\n");
    // Without the option all three lines differ and are kept, with bob (b is 98) after alice.
    EXPECT_EQ(runCli({ "sort", list, "-o", dir.file("sorted.txt") }).status, 0);
    EXPECT_EQ(readFile(dir.file("sorted.txt")), "Bob@Example.org\r\nalice@x\r\nbob@example.org\r\n");
}

} // namespace
