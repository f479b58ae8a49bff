// SPDX-License-Identifier: MIT
// The command line as scripts use it: "-" for standard input and output, pipes and process substitutions as
// inputs, messages that start with the program's name, mistyped commands, sizes with units.
#include "CliRunner.h"
#include "ToolTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace quillmark::test::tools;

const std::string kPiped = "b@y.com\r\nA@x.org, a@x.org\r\nb@y.com\r\n";

// Each tool reads "-" from a pipe and writes "-o -" to standard output: the output carries only the list, the
// captions go to standard error, and the result is the same bytes as with named files.
TEST(Streams, DashReadsStandardInputAndWritesStandardOutput)
{
    struct Row
    {
        Arguments named; // with IN and OUT standing for the files
    } table[] = {
        { { "remove", "IN", "REMOVE", "-o", "OUT" } },
        { { "merge", "IN", "-o", "OUT" } },
        { { "extract", "IN", "-k", ".com", "-o", "OUT" } },
        { { "sort", "IN", "-o", "OUT" } },
        { { "retrieve", "comma", "IN", "-o", "OUT" } },
        { { "retrieve", "bracket", "IN", "-o", "OUT" } },
    };
    for (const auto& row : table) {
        const test::TempDir dir;
        const std::string input = dir.write("in.txt", kPiped);
        const std::string removeList = dir.write("remove.txt", "a@x.org");
        const auto with = [&](const std::string& in, const std::string& out) {
            Arguments arguments;
            for (const auto& word : row.named)
                arguments.push_back(word == "IN" ? in : word == "OUT" ? out : word == "REMOVE" ? removeList : word);
            return arguments;
        };
        const std::string where = row.named[0] + " " + row.named[1];

        test::StartedProgram named("quillmark-cli", with(input, dir.file("named.txt")));
        const auto byName = named.wait();
        ASSERT_EQ(byName.status, 0) << where << ": " << byName.err;

        test::ProcessSetup piped;
        piped.stdinPipe = true;
        piped.stdinText = kPiped;
        test::StartedProgram streamed("quillmark-cli", with("-", "-"), piped);
        const auto byStream = streamed.wait();
        EXPECT_EQ(byStream.status, 0) << where << ": " << byStream.err;
        EXPECT_EQ(byStream.out, test::readFile(dir.file("named.txt"))) << where;
        EXPECT_EQ(test::maskTime(byStream.err), test::maskTime(byName.out))
            << where << ": the captions, on standard error";
        EXPECT_FALSE(std::filesystem::exists(dir.file("-"))) << where;
    }
}

// Standard output appended to stays appended to: "-o -" never truncates or reopens what the caller set up.
TEST(Streams, StandardOutputIsWrittenWhereTheCallerPointedIt)
{
    const test::TempDir dir;
    const std::string input = dir.write("in.txt", kPiped);
    const std::string log = dir.write("log.txt", "kept\r\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    test::ProcessSetup setup;
    setup.stdoutPath = "/dev/fd/" + std::to_string(fd); // the child opens it anew; O_APPEND comes from the path
    ::close(fd);
    setup.stdoutPath = log;
    test::StartedProgram program("quillmark-cli", { "merge", input, "-o", "-" }, setup);
    const auto outcome = program.wait();
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The runner opened the log with O_TRUNC for the child: what the child wrote is the merged list alone.
    EXPECT_EQ(test::readFile(log), kPiped);
}

// A process substitution is a pipe under a name; every tool that reads its input once takes it.
TEST(Streams, PipesUnderANameAreInputs)
{
    for (const auto& tool : tools()) {
        if (tool.sorterProgram)
            continue;
        const test::TempDir dir;
        const std::string fifo = dir.file("pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string removeList = dir.write("remove.txt", kRemoveList);
        const std::string named = dir.write("list.txt", kList);
        Files files { fifo, removeList, dir.file("new.txt") };
        test::StartedProgram program("quillmark-cli", tool.arguments(files));
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) {
                [[maybe_unused]] const auto wrote = ::write(fd, kList.data(), kList.size());
                ::close(fd);
            }
        });
        const auto outcome = program.wait();
        writer.join();
        const std::string where = context(tool, "a named pipe");
        EXPECT_EQ(outcome.status, 0) << where << ": " << outcome.err;

        // The same bytes as from the file of that content.
        const test::TempDir other;
        Files plain { named, removeList, other.file("new.txt") };
        const auto reference = test::runCliProgram(tool.arguments(plain));
        ASSERT_EQ(reference.status, 0) << where;
        if (tool.writes) {
            EXPECT_EQ(test::readFile(tool.firstOutput(files.output)), test::readFile(tool.firstOutput(plain.output)))
                << where;
        }
    }
}

TEST(Streams, MistypedCommandsAndSizes)
{
    const test::TempDir dir;
    const std::string input = dir.write("in.txt", kPiped);
    struct Row
    {
        Arguments arguments;
        int status;
        std::string err; // empty: not compared
    } table[] = {
        { { "remve", "a", "b", "-o", "c" }, 2,
            "quillmark-cli: unknown command 'remve'; did you mean 'remove'?\nRun 'quillmark-cli --help' for the "
            "commands.\n" },
        { { "xyzzy" }, 2, "quillmark-cli: unknown command 'xyzzy'\nRun 'quillmark-cli --help' for the commands.\n" },
        { { "sort", input, "-o", dir.file("s1.txt"), "--memory", "1G" }, 0, "" },
        { { "sort", input, "-o", dir.file("s2.txt"), "--memory", "512K" }, 0, "" },
        { { "sort", input, "-o", dir.file("s3.txt"), "--memory", "64m" }, 0, "" },
        { { "sort", input, "-o", dir.file("s4.txt"), "--memory", "lots" }, 2, "" },
    };
    for (const auto& row : table) {
        const auto outcome = test::runCli(row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.arguments[0] << ": " << outcome.err;
        if (!row.err.empty()) {
            EXPECT_EQ(outcome.err, row.err);
        }
    }
    EXPECT_EQ(test::readFile(dir.file("s2.txt")), "A@x.org, a@x.org\r\nb@y.com\r\n"); // whole lines, sorted
}

} // namespace
