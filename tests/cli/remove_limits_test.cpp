// SPDX-License-Identifier: MIT
// quillmark-cli remove under a low limit on its address space: memory or a thread that cannot be had ends the run
// like any other failure, with the system's text naming a file and exit status 1, never with an abort.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

struct Outcome
{
    int status; // the exit status, or -1 when the program did not exit (an abort, a crash)
    std::string err;
};

// Runs quillmark-cli with these arguments, its address space limited to addressSpace bytes and, when stack is not
// 0, its stack to stack bytes (which is also what each new thread reserves).
Outcome runLimited(const std::vector<std::string>& arguments, rlim_t addressSpace, rlim_t stack, const TempDir& dir)
{
    const std::string program = QUILLMARK_BIN_DIR "/quillmark-cli";
    const std::string errPath = dir.file("stderr");
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(126);
        rlimit limit = {};
        if (stack != 0) {
            ::getrlimit(RLIMIT_STACK, &limit);
            limit.rlim_cur = stack;
            if (::setrlimit(RLIMIT_STACK, &limit) != 0)
                ::_exit(126);
        }
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = addressSpace;
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errPath) };
}

TEST(RemoveLimits, MemoryOrThreadsThatCannotBeHadEndTheRunWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#endif
    rlimit stackLimit = {};
    ::getrlimit(RLIMIT_STACK, &stackLimit);
    if (stackLimit.rlim_max != RLIM_INFINITY && stackLimit.rlim_max < (rlim_t(1) << 30))
        GTEST_SKIP() << "the stack may not be raised to 1 GiB here";

    TempDir dir;
    const std::string list = dir.write("list.txt", "a@x\r\nb@y\r\n");
    const std::string small = dir.write("small.txt", "b@y");
    const std::string large = dir.write("large.txt", std::string(48 << 20, 'x'));
    const std::string newList = dir.file("new.txt");
    const struct
    {
        const char* name;
        std::string removeList;
        rlim_t addressSpace;
        rlim_t stack;
        std::string expected; // empty: any one-line message that names a file of the run
    } table[] = {
        // Each worker thread reserves a stack as large as the main one: 1 GiB does not fit in 256 MiB.
        { "no thread can start", small, rlim_t(256) << 20, rlim_t(1) << 30,
            "quillmark-cli: Remove: " + newList + ": Resource temporarily unavailable\n" },
        // The index of 48 MiB of text needs more than four times that.
        { "the index does not fit", large, rlim_t(256) << 20, 0,
            "quillmark-cli: Remove: " + large + ": Cannot allocate memory\n" },
        // What a shell's "ulimit -v 16000" gives.
        { "16000 KiB in all", small, rlim_t(16000) << 10, 0, "" },
    };
    for (const auto& row : table) {
        const auto outcome
            = runLimited({ "remove", list, row.removeList, "-o", newList }, row.addressSpace, row.stack, dir);
        EXPECT_EQ(outcome.status, 1) << row.name << ": " << outcome.err;
        if (!row.expected.empty()) {
            EXPECT_EQ(outcome.err, row.expected) << row.name;
        } else {
            const bool namesAFile = outcome.err.rfind("quillmark-cli: Remove: " + newList + ": ", 0) == 0
                || outcome.err.rfind("quillmark-cli: Remove: " + list + ": ", 0) == 0
                || outcome.err.rfind("quillmark-cli: Remove: " + row.removeList + ": ", 0) == 0;
            EXPECT_TRUE(namesAFile) << row.name << ": " << outcome.err;
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << row.name << ": " << outcome.err;
        }
    }
}

} // namespace
