// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

#include <filesystem>

using namespace quillmark::test;

namespace {

// Builds items "u<from>" through "u<to>", both ends included, each ended by CRLF. For example,
// items(19, 20) gives "u19\r\nu20\r\n", and a from greater than to gives an empty text. Tests
// compare output files against these texts byte for byte.
std::string items(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "u" + std::to_string(i) + "\r\n";
    return text;
}

} // namespace

// Twenty-one items at two per file fill ten files and leave one item for an eleventh. The captions
// name each file by its full path, in order, and the last caption counts 1, not 2.
TEST(CliSplit, PrintsTheEntriesInTheOrderWrittenThenTheCaption)
{
    TempDir dir;
    const auto input = dir.write("list.txt", items(1, 21));
    const auto outcome = runCli({ "split", input, "-n", "2", "-b", "part", "-d", dir.path() });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::string expected;
    for (int i = 1; i <= 10; ++i)
        expected += "2 addresses to " + dir.file("part" + std::to_string(i) + ".txt") + "\n";
    expected += "1 addresses to " + dir.file("part11.txt") + "\n";
    // maskTime masks the elapsed time in the closing caption, so the expected text does not depend
    // on how long the run took.
    EXPECT_EQ(maskTime(outcome.out), expected + "Extract file done. Time: nn:ss\n");
    // File k takes items 2k-1 and 2k, so part10 holds items 19 and 20, and part11 holds only the
    // leftover item 21.
    EXPECT_EQ(readFile(dir.file("part10.txt")), items(19, 20));
    EXPECT_EQ(readFile(dir.file("part11.txt")), items(21, 21));
}

// Defaults: 10000 per file, base Spliter, the current folder (shown as a full path).
TEST(CliSplit, DefaultsAndRelativeFolders)
{
    TempDir dir;
    const auto input = dir.write("list.txt", items(1, 10001));
    std::filesystem::create_directory(dir.file("out"));
    const auto previous = std::filesystem::current_path();
    // The working folder is process-wide state, so it is put back right after the two runs and
    // before any ASSERT can return from the test early.
    std::filesystem::current_path(dir.path());
    const auto here = runCli({ "split", "list.txt" });
    // The blanks around 10001 show that the number may be padded. At 10001 per file all items fit
    // in one file, written to the out folder named relative to the working folder.
    const auto relative = runCli({ "split", "list.txt", "-d", "out", "-n", " 10001 " });
    std::filesystem::current_path(previous);

    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(maskTime(here.out),
        "10000 addresses to " + dir.file("Spliter1.txt") + "\n1 addresses to " + dir.file("Spliter2.txt")
            + "\nExtract file done. Time: nn:ss\n");
    EXPECT_EQ(readFile(dir.file("Spliter2.txt")), items(10001, 10001));
    ASSERT_EQ(relative.status, 0) << relative.err;
    EXPECT_EQ(maskTime(relative.out),
        "10001 addresses to " + dir.file("out/Spliter1.txt") + "\nExtract file done. Time: nn:ss\n");
}

// Refusals found before any work exit with 2, and failures while writing exit with 1. No row
// prints anything to standard output.
TEST(CliSplit, RefusalsAndFailures)
{
    TempDir dir;
    // The input carries the name of the third output that base Spliter would get. A split into its
    // own folder with the default base is therefore refused as overwriting an input.
    const auto input = dir.write("Spliter3.txt", items(1, 5));
    struct Row
    {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } table[] = {
        { { "split", dir.file("missing.txt"), "-d", dir.path() }, 2,
            "quillmark-cli: Invalid path or file name for: " + dir.file("missing.txt") + "\n" },
        { { "split", input, "-d", dir.path() }, 2,
            "quillmark-cli: The output file is the same file as one of the input files: " + input + "\n" },
        { { "split", input, "-d", dir.path(), "-b", "s", "-n", "ten" }, 2,
            "quillmark-cli: Number Per File must be a whole number, not \"ten\".\n" },
        { { "split", input, "-d", dir.path(), "-b", "s", "-n", "4294967296" }, 2,
            "quillmark-cli: Number Per File is out of range: \"4294967296\".\n" },
        { { "split", input, "-d", dir.file("none"), "-b", "s" }, 1,
            "quillmark-cli: Extract File: " + dir.file("none/s1.txt") + ": No such file or directory\n" },
        { { "split", input, "-d", dir.path(), "-b", "../s" }, 1,
            "quillmark-cli: Extract File: " + dir.file("../s1.txt") + ": Invalid argument\n" },
    };
    for (const auto& row : table) {
        const auto outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, row.status) << row.err;
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(maskTime(outcome.out), "");
    }
    // After all rows the input is unchanged and the folder holds only that one file, so no refused
    // or failed row left an output behind.
    EXPECT_EQ(readFile(input), items(1, 5));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing was written";
}

// runCliProgram runs the real program, so these are the exit statuses a shell sees. A bare "split"
// without an input gives 2.
TEST(CliSplit, ExitStatusesOfTheRealProgram)
{
    TempDir dir;
    const auto input = dir.write("list.txt", items(1, 3));
    auto outcome = runCliProgram({ "split", input, "-n", "2", "-d", dir.path() });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(maskTime(outcome.out),
        "2 addresses to " + dir.file("Spliter1.txt") + "\n1 addresses to " + dir.file("Spliter2.txt")
            + "\nExtract file done. Time: nn:ss\n");

    outcome = runCliProgram({ "split" });
    EXPECT_EQ(outcome.status, 2);
}
