// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillmark::test;

namespace {

// Path of a file in the retrieve folder of the test fixtures. The literal part is joined at
// compile time, and name is appended as a std::string.
std::string fixture(const std::string& name)
{
    return QUILLMARK_FIXTURES_DIR "/retrieve/" + name;
}

// Each row runs one scan mode on a fixture and checks the caption on standard output and the
// output's bytes. The mail mode prints a bare count, and the others print a count followed by
// Addresses. In folder.mbx the counts without Reply-To (5) and without From (3) add up to the full
// 8. With both left out, nothing is found.
TEST(CliRetrieve, EachScanPrintsItsCaptionAndWritesTheFixtureBytes)
{
    struct Row
    {
        std::vector<std::string> arguments; // the output option is added
        std::string input;
        std::string out;
        std::string expected; // fixture with the expected output bytes
    } table[] = {
        { { "retrieve", "mail" }, "folder.mbx", "8\n", "folder.mail.txt" },
        { { "retrieve", "mail", "--no-reply-to" }, "folder.mbx", "5\n", "folder.mail-no-reply-to.txt" },
        { { "retrieve", "mail", "--no-from" }, "folder.mbx", "3\n", "folder.mail-no-from.txt" },
        { { "retrieve", "mail", "--no-from", "--no-reply-to" }, "folder.mbx", "0\n", "" },
        { { "retrieve", "bracket" }, "folder.mbx", " 4 Addresses\n", "folder.bracket.txt" },
        { { "retrieve", "html" }, "page.html", " 6 Addresses\n", "page.html.txt" },
        { { "retrieve", "comma" }, "contacts.csv", " 9 Addresses\n", "contacts.comma.txt" },
        { { "retrieve", "mail", "--addresses" }, "forms.mbx", "13\n", "forms.mail-addresses.txt" },
        { { "retrieve", "html", "--addresses" }, "forms.html", " 10 Addresses\n", "forms.html-addresses.txt" },
        { { "retrieve", "bracket", "--addresses" }, "forms.txt", " 6 Addresses\n", "forms.bracket-addresses.txt" },
        { { "retrieve", "comma", "--addresses" }, "forms.txt", " 11 Addresses\n", "forms.comma-addresses.txt" },
    };
    for (const auto& row : table) {
        // A fresh folder for each row, so no row sees an earlier row's output.
        TempDir dir;
        auto arguments = row.arguments;
        // The input and the output option follow the mode's own options.
        arguments.insert(arguments.end(), { fixture(row.input), "-o", dir.file("out.txt") });
        const auto outcome = runCli(arguments);
        EXPECT_EQ(outcome.status, 0) << row.expected << ": " << outcome.err;
        EXPECT_EQ(outcome.out, row.out) << row.expected;
        EXPECT_EQ(outcome.err, "");
        // An empty expected name is compared against an empty string instead of a fixture's bytes.
        EXPECT_EQ(readFile(dir.file("out.txt")), row.expected.empty() ? "" : readFile(fixture(row.expected)))
            << row.expected;
    }
}

TEST(CliRetrieve, CountPrintsTheFinalCaptionAndWritesNothing)
{
    TempDir dir;
    // count prints its caption with two spaces before the number. The same contacts.csv that the
    // comma scan reports as 9 counts as 10 here.
    auto outcome = runCli({ "count", fixture("contacts.csv") });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Addresses:  10\n");
    outcome = runCli({ "count", dir.write("empty.txt", "") });
    EXPECT_EQ(outcome.out, "Addresses:  0\n");
    // The folder still holds only empty.txt, so count wrote no file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Every row is refused with status 2 and no standard output. A missing input and a folder given as
// input get the same text, as does count with a missing file.
TEST(CliRetrieve, FailedChecksExitTwoWithTheWindowsMessage)
{
    TempDir dir;
    const auto input = dir.write("in.txt", "From: a@x\r\n");
    struct Row
    {
        std::vector<std::string> arguments;
        std::string err;
    } table[] = {
        { { "retrieve", "mail", dir.file("missing"), "-o", dir.file("o") },
            "quillmark-cli: " + dir.file("missing") + ": Invalid path or filename for input file.\n" },
        { { "retrieve", "html", dir.path(), "-o", dir.file("o") },
            "quillmark-cli: " + dir.path() + ": Invalid path or filename for input file.\n" },
        { { "retrieve", "bracket", input, "-o", "" }, "quillmark-cli: Invalid path or filename for output file.\n" },
        { { "retrieve", "comma", input, "-o", input },
            "quillmark-cli: The output file is the same file as one of the input files: " + input + "\n" },
        { { "count", dir.file("missing") },
            "quillmark-cli: " + dir.file("missing") + ": Invalid path or filename for input file.\n" },
    };
    for (const auto& row : table) {
        const auto outcome = runCli(row.arguments);
        EXPECT_EQ(outcome.status, 2) << row.err;
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }
    // The input is untouched and o was never created, even for the row that named the input as its
    // output.
    EXPECT_EQ(readFile(input), "From: a@x\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("o")));
}

TEST(CliRetrieve, ExitStatusesOfTheRealProgram)
{
    TempDir dir;
    const auto input = dir.write("in.txt", "From: a@x\r\n");

    // One From line gives one address, and the caption is the bare count.
    auto outcome = runCliProgram({ "retrieve", "mail", input, "-o", dir.file("out.txt") });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "1\n");
    EXPECT_EQ(outcome.err, "");

    // With --addresses, a quoted display name holding a comma, followed by the address in angle
    // brackets, yields only the bare address.
    outcome = runCliProgram({ "retrieve", "mail", dir.write("in.eml", "From: \"A, B\" <a@x.example>\r\n"), "-o",
        dir.file("out.txt"), "--addresses" });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "1\n");
    EXPECT_EQ(readFile(dir.file("out.txt")), "a@x.example\r\n");

    // A failing write ends with status 1 and no caption. The prefix here is Quillmark, where
    // remove's is Remove.
    outcome = runCliProgram({ "retrieve", "mail", input, "-o", "/dev/full" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quillmark-cli: Quillmark: /dev/full: No space left on device\n");
    EXPECT_EQ(outcome.out, "");

    // A missing folder in the output path is a run failure, status 1, with the system's text, not
    // a refusal.
    outcome = runCliProgram({ "retrieve", "comma", input, "-o", dir.file("no/such/out.txt") });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(
        outcome.err, "quillmark-cli: Quillmark: " + dir.file("no/such/out.txt") + ": No such file or directory\n");

    // Usage errors, each with exit status 2: no mode, no output option, an unknown mode, --no-from
    // given to the html mode, count without input, and count with --addresses.
    for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>> { { "retrieve" },
             { "retrieve", "mail", input }, { "retrieve", "pdf", input, "-o", dir.file("x") },
             { "retrieve", "html", "--no-from", input, "-o", dir.file("x") }, { "count" },
             { "count", input, "--addresses" } }) {
        outcome = runCliProgram(usage);
        EXPECT_EQ(outcome.status, 2) << usage.size();
    }
    // None of these runs created the output x.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

} // namespace
