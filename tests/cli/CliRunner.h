// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace quillmark::test {

struct CliOutcome
{
    int status;
    std::string out;
    std::string err;
    long peakKiB = 0; // the program's peak resident memory (runBuiltProgram only)
};

// The captions with their elapsed times ("Time: 00:01") masked as "Time: nn:ss": the time depends on the clock.
std::string maskTime(const std::string& out);

// Runs quillmark-cli in-process with these arguments (without the program name).
CliOutcome runCli(const std::vector<std::string>& arguments);

// Runs a built program of this project (by name, from the build's bin folder) as its own process, with an
// argument list (no shell), in workingDir when it is not empty, through the launcher that measures its peak
// memory.
CliOutcome runBuiltProgram(
    const std::string& name, const std::vector<std::string>& arguments, const std::string& workingDir = {});

// How a program started directly (not through the launcher) finds its standard streams and limits.
struct ProcessSetup
{
    std::string stdoutPath; // empty: a file of the runner's; "-": closed
    long fileSizeLimit = -1; // RLIMIT_FSIZE in bytes, -1 unlimited
    bool stdinPipe = false; // standard input is a pipe that the runner fills with stdinText and closes
    std::string stdinText;
};

// A built program started as a child of the test with an argument list; wait() reaps it.
class StartedProgram
{
public:
    StartedProgram(const std::string& name, const std::vector<std::string>& arguments, const ProcessSetup& setup = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    int pid() const { return m_pid; }
    // Bytes the program has read so far (from /proc), or -1 once it has ended.
    long long bytesRead() const;
    // Waits for the end: the exit status, or 128 + the signal that ended it. out and err hold what it wrote.
    CliOutcome wait();

private:
    int m_pid = -1;
    std::thread m_feeder;
    std::string m_folder, m_outPath, m_errPath;
    bool m_reaped = false;
};

// runBuiltProgram for quillmark-cli.
CliOutcome runCliProgram(const std::vector<std::string>& arguments);

} // namespace quillmark::test
