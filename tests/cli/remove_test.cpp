// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillmark::test;

// The list holds three addresses, two of them on one line joined by a comma, and ends with an
// empty line. Removing c@z leaves two, which the new list writes one to a CRLF line: the comma
// line is split and the empty line is gone.
TEST(CliRemove, PrintsTheFinalCaptionsAndWritesTheNewList)
{
    TempDir dir;
    const auto list = dir.write("list.txt", "a@x\r\nb@y, c@z\r\n\r\n");
    const auto removeList = dir.write("remove.txt", "c@z\r\n");
    const auto outcome = runCli({ "remove", list, removeList, "-o", dir.file("new.txt") });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The caption ends with the run's time, which varies, so it is compared in the masked nn:ss
    // form.
    EXPECT_EQ(maskTime(outcome.out), "Removed:  1\nNew Address:  2\nTime: nn:ss\n");
    EXPECT_EQ(readFile(dir.file("new.txt")), "a@x\r\nb@y\r\n");
}

// Each row is refused before any work: exit status 2, the exact text on standard error and nothing
// on standard output. The texts are held as the program gives them: an empty list path gets no
// path in its message, and the two missing inputs get a space before the final period.
TEST(CliRemove, FailedChecksExitTwoWithTheWindowsMessage)
{
    TempDir dir;
    const auto list = dir.write("list.txt", "a\r\n");
    const auto removeList = dir.write("remove.txt", "");
    struct Row
    {
        std::vector<std::string> arguments;
        std::string err;
    } table[] = {
        { { "remove", "", removeList, "-o", dir.file("n") }, "quillmark-cli: Invalid path or file name.\n" },
        { { "remove", dir.file("missing"), removeList, "-o", dir.file("n") },
            "quillmark-cli: " + dir.file("missing") + ": Invalid path or file name .\n" },
        { { "remove", list, dir.file("gone"), "-o", dir.file("n") },
            "quillmark-cli: " + dir.file("gone") + ": Invalid path or file name .\n" },
        { { "remove", list, removeList, "-o", list },
            "quillmark-cli: The output file is the same file as one of the input files: " + list + "\n" },
    };
    for (const auto& row : table) {
        const auto outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }
    // The last row names the list as its own output, yet the list must still hold its one line.
    EXPECT_EQ(readFile(list), "a\r\n");
}

TEST(CliRemove, ExitStatusesOfTheRealProgram)
{
    TempDir dir;
    const auto list = dir.write("list.txt", "a\r\n");
    const auto removeList = dir.write("remove.txt", "");

    auto outcome = runCliProgram({ "remove", list, removeList, "-o", dir.file("new.txt") });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "") << "no progress bar when standard error is not a terminal";

    // Writing to /dev/full fails on the first write, so the run ends with status 1 and the
    // system's text after the output's path. This differs from the refusals above, which exit 2.
    outcome = runCliProgram({ "remove", list, removeList, "-o", "/dev/full" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quillmark-cli: Remove: /dev/full: No space left on device\n");

    // Two paths and no output option make a usage error, status 2.
    outcome = runCliProgram({ "remove", list });
    EXPECT_EQ(outcome.status, 2);

    outcome = runCliProgram({ "remove", "--help" });
    EXPECT_EQ(outcome.status, 0);
    // --help exits 0 and prints the usage on standard output, where the command's name appears in
    // capitals.
    EXPECT_NE(outcome.out.find("REMOVE"), std::string::npos);
}

TEST(CliRemove, ArgumentsWithShellCharactersAreLiteralPaths)
{
    TempDir dir;
    const auto list = dir.write("a list; $(touch pwned) `x`.txt", "a\r\n");
    const auto removeList = dir.write("-remove.txt", "");
    // The paths hold a semicolon, $(...), backticks, $HOME and a leading dash, and each reaches
    // the program as one argument naming a file as it stands. -o comes before the inputs, and "--"
    // ends the options so that -remove.txt is read as the second input path.
    const auto outcome = runCliProgram({ "remove", "-o", dir.file("new $HOME.txt"), list, "--", removeList });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The output's name keeps $HOME as written, so nothing expanded it.
    EXPECT_EQ(readFile(dir.file("new $HOME.txt")), "a\r\n");
}

TEST(CliRemove, WholeAndIgnoreCaseChangeTheRule)
{
    TempDir dir;
    const auto list = dir.write("list.txt", "ron@debian.org\r\naron@debian.org\r\nAron@Debian.org\r\n");
    const auto removeList = dir.write("remove.txt", "\"aron@debian.org\", x@y\r\n");
    const struct
    {
        std::vector<std::string> options;
        std::string expected;
        const char* counts;
    } table[] = {
        { {}, "Aron@Debian.org\r\n", "Removed:  2\nNew Address:  1\n" },
        { { "--whole" }, "ron@debian.org\r\nAron@Debian.org\r\n", "Removed:  1\nNew Address:  2\n" },
        { { "--ignore-case" }, "", "Removed:  3\nNew Address:  0\n" },
        { { "--whole", "--ignore-case" }, "ron@debian.org\r\n", "Removed:  2\nNew Address:  1\n" },
    };
    for (const auto& row : table) {
        std::vector<std::string> arguments { "remove", list, removeList, "-o", dir.file("new.txt") };
        // The options go after the paths.
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const auto outcome = runCli(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(maskTime(outcome.out), std::string(row.counts) + "Time: nn:ss\n");
        EXPECT_EQ(readFile(dir.file("new.txt")), row.expected);
    }
}

TEST(CliHash, WritesOneDigestPerAddressThatRemoveMatches)
{
    TempDir dir;
    const auto list = dir.write("list.txt", "Bob@Example.org\r\nalice@x.org\r\n");
    // The opt-out has a leading space and capitals. The one digest written is that of the trimmed,
    // lowercased address.
    const auto optOuts = dir.write("optouts.txt", " BOB@example.org\r\n");
    auto outcome = runCli({ "hash", optOuts, "-o", dir.file("digests.txt"), "--md5" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(maskTime(outcome.out), "MD5 digests: 1\nTime: nn:ss\n");
    EXPECT_EQ(readFile(dir.file("digests.txt")), "10ac39056a4b6f1f6804d724518ff2dc\r\n"); // md5("bob@example.org")
    outcome = runCli({ "remove", list, dir.file("digests.txt"), "-o", dir.file("new.txt") });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(dir.file("new.txt")), "alice@x.org\r\n");
    // Asking for two digests at once is a usage error, status 2.
    outcome = runCli({ "hash", optOuts, "-o", dir.file("d.txt"), "--md5", "--sha1" });
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "quillmark-cli: Choose one of --md5, --sha1 and --sha256.\n");
}
