// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillmark::test;

// Merge writes the inputs in the order given, with no line-end changes, and the same file may be
// named twice.
TEST(CliMerge, JoinsTheFilesByteForByteAndPrintsTheCaption)
{
    TempDir dir;
    const auto first = dir.write("first.txt", "a@x, \"b\"\r\n\r\nlast");
    const auto second = dir.write("second.adr", "c@z\rd@w\n");
    const auto outcome = runCli({ "merge", first, second, first, "-o", dir.file("merged.txt") });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(maskTime(outcome.out), "Merge file done. Time: nn:ss\n");
    // first.txt ends without a line end, so its "last" runs straight into second.txt's bytes.
    EXPECT_EQ(readFile(dir.file("merged.txt")), "a@x, \"b\"\r\n\r\nlastc@z\rd@w\na@x, \"b\"\r\n\r\nlast");
}

// A named pipe as the output, and as an input, which the kernel will not copy into or out of file to file: the bytes
// arrive all the same.
TEST(CliMerge, CopiesIntoAndOutOfPipes)
{
    TempDir dir;
    // At 300000 bytes the data is larger than a default 64 KiB Linux pipe buffer, so the copy
    // through a pipe needs many reads and writes.
    const std::string big(300000, 'q');
    const auto first = dir.write("first.txt", "a@x\r\n" + big);
    const auto last = dir.write("last.txt", "z@x");
    const std::string inPipe = dir.file("in.pipe"), outPipe = dir.file("out.pipe");
    ASSERT_EQ(::mkfifo(inPipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(outPipe.c_str(), 0600), 0);
    std::string drained;
    // Opening a FIFO for writing blocks until a reader opens it. This thread therefore waits until
    // merge opens in.pipe for reading.
    std::thread feeder([&] {
        const int fd = ::open(inPipe.c_str(), O_WRONLY);
        EXPECT_EQ(::write(fd, "piped\r\n", 7), 7);
        ::close(fd);
    });
    // The read loop ends at end of file, which comes only once merge closes its end of out.pipe.
    // The fd >= 0 test keeps a failed open from being read.
    std::thread drainer([&] {
        const int fd = ::open(outPipe.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            drained.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    const auto outcome = runCli({ "merge", first, inPipe, last, "-o", outPipe });
    // Should the run not have opened a pipe, an open for both reading and writing lets the thread waiting at it go.
    for (const auto& pipe : { inPipe, outPipe })
        ::close(::open(pipe.c_str(), O_RDWR | O_NONBLOCK));
    feeder.join();
    drainer.join();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // EXPECT_TRUE with == rather than EXPECT_EQ keeps a failure from printing 300 KB of text; only
    // the byte count is shown.
    EXPECT_TRUE(drained == "a@x\r\n" + big + "piped\r\nz@x") << drained.size() << " bytes";
}

// Each refused run exits with status 2, prints the message on standard error, and writes nothing
// on standard output.
TEST(CliMerge, FailedChecksExitTwoWithTheWindowsMessage)
{
    TempDir dir;
    const auto first = dir.write("first.txt", "a\r\n");
    struct Row
    {
        std::vector<std::string> arguments;
        std::string err;
    } table[] = {
        { { "merge", "-o", dir.file("m") }, "quillmark-cli: Please add the files you want to merge.\n" },
        { { "merge", first, dir.file("missing"), "-o", dir.file("m") },
            "quillmark-cli: Invalid path or file name for: " + dir.file("missing") + "\n" },
        { { "merge", first, "-o", first },
            "quillmark-cli: The output file is the same file as one of the input files: " + first + "\n" },
    };
    for (const auto& row : table) {
        const auto outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(maskTime(outcome.out), "");
    }
    // The row that named first.txt as its own output left that file unchanged.
    EXPECT_EQ(readFile(first), "a\r\n");
    // Without -o the argument parser refuses the run before any check is made.
    EXPECT_EQ(runCli({ "merge", first }).status, 2) << "-o is required";
}

TEST(CliMerge, ExitStatusesOfTheRealProgram)
{
    TempDir dir;
    const auto first = dir.write("first.txt", "a\r\n");
    auto outcome = runCliProgram({ "merge", first, "-o", dir.file("merged.txt") });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");

    // Every write to /dev/full fails with ENOSPC. The real program reports this as status 1, with
    // the system's text after "Merge File:".
    outcome = runCliProgram({ "merge", first, "-o", "/dev/full" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quillmark-cli: Merge File: /dev/full: No space left on device\n");
    EXPECT_EQ(maskTime(outcome.out), "");

    // An empty output name passes the checks and fails only when opened, so it gives status 1
    // rather than 2.
    outcome = runCliProgram({ "merge", first, "-o", "" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quillmark-cli: Merge File: (no file name): No such file or directory\n");
}
