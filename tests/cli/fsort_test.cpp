// SPDX-License-Identifier: MIT
#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using quillmark::test::CliOutcome;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// Reports whether a path names an existing file, folder or link target; a dangling symbolic link
// counts as absent, because std::filesystem::exists follows links.
bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Runs the built fsort in dir with an argument list, no shell.
CliOutcome runFsort(const TempDir& dir, const std::vector<std::string>& arguments)
{
    return quillmark::test::runBuiltProgram("fsort", arguments, dir.path());
}

// The first two command lines hold the same switches in opposite orders. The third gives /M=1K and
// no /K, so a run needs neither /K nor /M to succeed.
TEST(Fsort, AcceptsTheToolsCommandLineInAnyOrder)
{
    const std::vector<std::vector<std::string>> commandLines = {
        { "/I=merglist.tmp", "/O=sorted file.txt", "/D=duplist.tmp", "/K=1,30" },
        { "/K=1,30", "/D=duplist.tmp", "/O=sorted file.txt", "/I=merglist.tmp" },
        { "/I=merglist.tmp", "/O=sorted file.txt", "/D=duplist.tmp", "/M=1K" },
    };
    for (const auto& arguments : commandLines) {
        TempDir dir;
        // The input mixes CRLF and LF line ends, has one blank line and ends without a line end.
        // The expected output is the three distinct lines sorted, each ending in CRLF, with the
        // blank line dropped. The second b@x goes to the duplicates file.
        dir.write("merglist.tmp", "b@x\r\na@x\nb@x\r\n\r\nc@x");
        const CliOutcome outcome = runFsort(dir, arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The output name holds a blank, so this also shows that the name reaches fsort as one
        // argument.
        EXPECT_EQ(readFile(dir.file("sorted file.txt")), "a@x\r\nb@x\r\nc@x\r\n");
        EXPECT_EQ(readFile(dir.file("duplist.tmp")), "b@x\r\n");
    }
}

TEST(Fsort, UsageForAnythingElseAndFailuresOnStandardError)
{
    TempDir dir;
    dir.write("merglist.tmp", "a\r\n");
    // Each row is a usage error: no arguments, no /D, a stray plain word, a key starting at 0, a
    // key with one number, a repeated /O, an unknown switch, and -h.
    const std::vector<std::vector<std::string>> usages = {
        {},
        { "/I=merglist.tmp", "/O=out.txt" },
        { "/I=merglist.tmp", "/O=out", "extra", "/D=duplist.tmp" },
        { "/I=merglist.tmp", "/O=out", "/D=duplist.tmp", "/K=0,30" },
        { "/I=merglist.tmp", "/O=out", "/D=duplist.tmp", "/K=1" },
        { "/I=merglist.tmp", "/O=out", "/O=other", "/D=duplist.tmp" },
        { "/X=1", "/I=merglist.tmp", "/O=out", "/D=duplist.tmp" },
        { "-h" },
    };
    for (const auto& arguments : usages) {
        const CliOutcome outcome = runFsort(dir, arguments);
        EXPECT_EQ(outcome.status, 2);
        // rfind with position 0 matches only at the start, so this checks that standard error
        // begins with the usage line.
        EXPECT_EQ(outcome.err.rfind("usage: fsort", 0), 0u) << outcome.err;
        EXPECT_FALSE(exists(dir.file("out")));
    }
    // The command line is well formed but the input is missing. This is a run failure, status 1
    // with the system's text, not a usage error with status 2.
    const CliOutcome missing = runFsort(dir, { "/I=none.tmp", "/O=out.txt", "/D=duplist.tmp", "/K=1,30" });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "fsort: none.tmp: No such file or directory\n");
    // An empty /O= gets past the argument check and fails only when opened. The empty name is
    // reported as "(no file name)".
    const CliOutcome emptyName = runFsort(dir, { "/I=merglist.tmp", "/O=", "/D=duplist.tmp", "/K=1,30" });
    EXPECT_EQ(emptyName.status, 1);
    EXPECT_EQ(emptyName.err, "fsort: (no file name): No such file or directory\n");
}

TEST(Fsort, RefusesOutputAndDuplicatesThatAreOneFileAndDuplicatesThatAreTheInput)
{
    TempDir dir;
    dir.write("merglist.tmp", "b\r\na\r\na\r\n");
    dir.write("old.txt", "old\r\n");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_symlink("o.txt", dir.file("link to o")); // dangling: o.txt is made by the run
    // The hard link shares old.txt's file, so the check must compare the files themselves;
    // comparing names would miss this case.
    std::filesystem::create_hard_link(dir.file("old.txt"), dir.file("second name of old.txt"));
    std::filesystem::create_symlink("merglist.tmp", dir.file("link to input"));
    const std::string sameOutput = "are the same file\n";
    // The rows name one file for the output and the duplicates in several ways: the same text, a
    // ./ prefix, a .. detour, an absolute path, and a dangling link on either side. Each refused
    // row costs no file.
    const struct
    {
        const char* output;
        std::string duplicates;
        std::string err;
    } table[] = {
        { "o.txt", "o.txt", "fsort: the output file o.txt and the duplicates file o.txt " + sameOutput },
        { "o.txt", "./o.txt", "fsort: the output file o.txt and the duplicates file ./o.txt " + sameOutput },
        { "o.txt", "sub/../o.txt", "fsort: the output file o.txt and the duplicates file sub/../o.txt " + sameOutput },
        { "o.txt", dir.file("o.txt"),
            "fsort: the output file o.txt and the duplicates file " + dir.file("o.txt") + " " + sameOutput },
        { "o.txt", "link to o", "fsort: the output file o.txt and the duplicates file link to o " + sameOutput },
        { "link to o", "./o.txt", "fsort: the output file link to o and the duplicates file ./o.txt " + sameOutput },
        { "old.txt", "second name of old.txt",
            "fsort: the output file old.txt and the duplicates file second name of old.txt " + sameOutput },
        { "o.txt", "./merglist.tmp", "fsort: the duplicates file ./merglist.tmp is the input file merglist.tmp\n" },
        { "o.txt", "link to input", "fsort: the duplicates file link to input is the input file merglist.tmp\n" },
    };
    // No row gives /K, which the first test shows is optional, so status 2 here comes from the
    // same-file checks and not from usage.
    for (const auto& row : table) {
        const CliOutcome outcome
            = runFsort(dir, { "/I=merglist.tmp", std::string("/O=") + row.output, "/D=" + row.duplicates });
        EXPECT_EQ(outcome.status, 2) << row.output << ", " << row.duplicates;
        EXPECT_EQ(outcome.err, row.err);
        // o.txt stays absent even for the rows that reach it through the dangling link. The
        // refusal therefore comes before any output is created, and the two checks after this one
        // show that nothing was truncated either.
        EXPECT_FALSE(exists(dir.file("o.txt"))) << row.output << ", " << row.duplicates;
        EXPECT_EQ(readFile(dir.file("old.txt")), "old\r\n") << row.output << ", " << row.duplicates;
        EXPECT_EQ(readFile(dir.file("merglist.tmp")), "b\r\na\r\na\r\n") << row.output << ", " << row.duplicates;
    }
}

} // namespace
