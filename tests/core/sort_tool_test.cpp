// SPDX-License-Identifier: MIT
#include "core/sort_tool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// A progress sink that only records the joining phase, as the number 1. The tests read an empty
// list to mean the run stopped before the inputs were joined.
struct PhaseRecorder : ProgressSink
{
    std::vector<int> phases;
    void inputsJoined() override { phases.push_back(1); }
};

// The folder keeps its trailing separator, and a path without a separator gives "". Spaces inside
// folder names stay as they are, so "a/b c/d.txt" gives "a/b c/". A lone "/" is its own folder.
TEST(SortTool, OutputDirIsTheTextUpToTheLastSeparator)
{
    const std::pair<const char*, const char*> table[] = {
        { "/home/u/out.txt", "/home/u/" },
        { "out.txt", "" },
        { "", "" },
        { "/home/u/", "/home/u/" },
        { "a/b c/d.txt", "a/b c/" },
        { "/", "/" },
    };
    for (const auto& [path, folder] : table)
        EXPECT_EQ(setOutputDir(path), folder) << path;
}

TEST(SortTool, WorkFilesSitInTheOutputFolderMadeAbsolute)
{
    // The second argument is the working directory. It is used only when the output's folder is
    // relative, so here the absolute output ignores "/elsewhere". Both work files sit beside the
    // output under fixed names.
    const SortWorkFiles absolute = sortWorkFiles("/data/lists/sorted.txt", "/elsewhere");
    EXPECT_EQ(absolute.directory, "/data/lists/");
    EXPECT_EQ(absolute.sortFileName, "sorted.txt");
    EXPECT_EQ(absolute.outputPath, "/data/lists/sorted.txt");
    EXPECT_EQ(absolute.mergeListPath, "/data/lists/merglist.tmp");
    EXPECT_EQ(absolute.dupListPath, "/data/lists/duplist.tmp");
    // A relative folder is taken from the working directory of the moment, before the run moves it.
    EXPECT_EQ(sortWorkFiles("sub/x.txt", "/work").mergeListPath, "/work/sub/merglist.tmp");
    // A working directory that already ends in a separator is not doubled: "/work/" and "x.txt"
    // give "/work/x.txt".
    EXPECT_EQ(sortWorkFiles("x.txt", "/work/").outputPath, "/work/x.txt");
    // An output ending in a separator leaves an empty file name. The check lets this pass, and the
    // run then fails on that path with is_a_directory.
    EXPECT_EQ(sortWorkFiles("/data/", "/work").sortFileName, "");
}

// checkSort reports only the first check that fails. Each row is built to fail one check while
// passing every earlier one, so the table's order is the order of the checks. Every failure
// carries the title "Sorting".
TEST(SortTool, ChecksComeInOrderWithTheirMessages)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "a\r\n");
    const std::string mergeList = dir.write("merglist.tmp", "old\r\n");
    const std::string out = dir.file("out.txt");
    // Links at the output's name to work files that do not exist yet: the sorted list would be written under the
    // work file's name and deleted with it.
    std::filesystem::create_directory(dir.file("fresh"));
    // The link target is relative, so it resolves inside fresh/, where no merglist.tmp exists yet.
    // The check must compare where the link points, not whether its target exists.
    std::filesystem::create_symlink("merglist.tmp", dir.file("fresh/o.txt"));
    // The target reaches fresh/duplist.tmp through "..". The comparison has to see through that
    // spelling to find the duplicates work file.
    std::filesystem::create_symlink(dir.file("fresh/../fresh/duplist.tmp"), dir.file("fresh/d.txt"));
    struct CheckCase
    {
        const char* name;
        SortToolParams params;
        std::string text; // "" when the check passes
        // Either kExclamation or kOkOnly. It is compared only for rows that expect a failure.
        int style;
    };
    // In "output is an input", the "/./" spelling is still found to be the same file, while the
    // message quotes the path as given. In "valid", the same input listed twice is accepted.
    const CheckCase table[] = {
        { "missing output folder checked first", { dir.file("no/out.txt"), {} },
            "Invalid path for: " + dir.file("no/out.txt"), kExclamation },
        { "a file as the folder", { a + "/out.txt", { a } }, "Invalid path for: " + a + "/out.txt", kExclamation },
        { "no input", { out, {} }, "You must add the files you want to sort.", kOkOnly },
        { "second input missing", { out, { a, dir.file("b.txt") } },
            "Invalid path or file name for: \r" + dir.file("b.txt"), kExclamation },
        { "a folder is no input", { out, { dir.path() } }, "Invalid path or file name for: \r" + dir.path(),
            kExclamation },
        { "output is an input", { dir.path() + "/./a.txt", { a } },
            "The output file is the same file as one of the input files:\r" + dir.path() + "/./a.txt", kExclamation },
        { "work file is an input", { out, { a, mergeList } },
            "A work file of the sort is one of the files to sort:\r" + dir.file("merglist.tmp"), kExclamation },
        { "output is the duplicates work file", { dir.file("duplist.tmp"), { a } },
            "The output file cannot be a work file of the sort:\r" + dir.file("duplist.tmp"), kExclamation },
        { "output is a dangling link to the merge work file", { dir.file("fresh/o.txt"), { a } },
            "The output file cannot be a work file of the sort:\r" + dir.file("fresh/o.txt"), kExclamation },
        { "output is a dangling link to the duplicates work file by another path", { dir.file("fresh/d.txt"), { a } },
            "The output file cannot be a work file of the sort:\r" + dir.file("fresh/d.txt"), kExclamation },
        { "output ending in a separator passes", { dir.path() + "/", { a } }, "", 0 },
        { "valid", { out, { a, a } }, "", 0 },
    };
    for (const auto& row : table) {
        // The working directory "/" is never used here, since every path in the table is absolute.
        const auto failure = checkSort(row.params, "/", isExistingFile, isExistingDirectory);
        if (row.text.empty()) {
            EXPECT_FALSE(failure) << row.name << ": " << failure->text;
            continue;
        }
        // ASSERT ends the test, so the lines below never read from an empty result.
        ASSERT_TRUE(failure) << row.name;
        EXPECT_EQ(failure->text, row.text) << row.name;
        EXPECT_EQ(failure->style, row.style) << row.name;
        EXPECT_EQ(failure->title, "Sorting") << row.name;
    }
}

TEST(SortTool, OutputWithoutFolderChecksAgainstTheWorkingDirectory)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "a\r\n");
    // "out.txt" is taken relative to dir.path(). It names a new file beside the input, so no check
    // fails.
    EXPECT_FALSE(checkSort({ "out.txt", { a } }, dir.path(), isExistingFile, isExistingDirectory));
    // "a.txt" in the working directory is the input itself.
    const auto failure = checkSort({ "a.txt", { a } }, dir.path(), isExistingFile, isExistingDirectory);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "Sorting");
}

TEST(SortTool, MergesInputsByteForByteThenSorts)
{
    TempDir dir;
    // The first input's last line has no line end, so it joins the second input's first line.
    const std::string first = dir.write("first.txt", "b@x\r\na@x\r\nc@x");
    const std::string second = dir.write("second.txt", "d@x\r\nb@x\r\n\r\n");
    const std::string empty = dir.write("empty.txt", "");
    dir.write("merglist.tmp", std::string(5000, 'z'));
    // The inputs are joined in the order listed, with the first one repeated. The empty file adds
    // no bytes, and the 5000 old bytes of merglist.tmp are replaced, not kept as a tail. Lines:
    // b@x, a@x, c@xd@x, b@x, a blank line, b@x, a@x, c@x. The blank line is dropped, so 4 distinct
    // lines are written and the 3 extra copies (a@x, b@x, b@x) go to the duplicates.
    WorkFileSortParams params { { first, empty, second, first }, sortWorkFiles(dir.file("sorted.txt"), "/"), 0, 0 };
    PhaseRecorder progress;
    const SortResult result = runSort(params, progress);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(readFile(dir.file("merglist.tmp")), readFile(first) + readFile(second) + readFile(first));
    EXPECT_EQ(readFile(dir.file("sorted.txt")), "a@x\r\nb@x\r\nc@x\r\nc@xd@x\r\n");
    EXPECT_EQ(readFile(dir.file("duplist.tmp")), "a@x\r\nb@x\r\nb@x\r\n");
    EXPECT_EQ(result.written, 4);
    EXPECT_EQ(result.duplicates, 3);
    EXPECT_EQ(progress.phases.front(), 1);
    // Joining only reads the inputs, so the first input keeps its bytes.
    EXPECT_EQ(readFile(first), "b@x\r\na@x\r\nc@x");
}

// The command line's single list is sorted where it lies: the work file is still made (and locked) but stays empty,
// the input keeps its bytes, and output and duplicates are those of a sort through the work file. Several lists are
// still joined first.
TEST(SortTool, SingleInputSortsWithoutTheWorkFileCopy)
{
    TempDir dir;
    const std::string list = "\xEF\xBB\xBF"
                             "b@x\r\nA@x\ra@x\n\r\nB@X\r\nb@x\r\nc@x";
    const std::string input = dir.write("list.txt", list);
    // Each case is sorted first through the work file (direct false) and then directly. The first
    // pass fills expected, so the inner loop's order matters.
    for (const bool ignoreCase : { false, true }) {
        std::string expected[2]; // output and duplicates through the work file
        for (const bool direct : { false, true }) {
            // The work file is filled with stale bytes before each run. An empty work file after a
            // direct run then shows the run truncated it.
            dir.write("merglist.tmp", std::string(300, 'z'));
            WorkFileSortParams params { { input }, sortWorkFiles(dir.file("sorted.txt"), "/"), 0, 0 };
            params.ignoreCase = ignoreCase;
            params.readSingleInputDirectly = direct;
            PhaseRecorder progress;
            const SortResult result = runSort(params, progress);
            ASSERT_FALSE(result.error) << result.error->message();
            const std::string name
                = std::string(ignoreCase ? "ignoring case" : "by bytes") + (direct ? ", direct" : "");
            EXPECT_EQ(readFile(dir.file("merglist.tmp")), direct ? "" : list) << name;
            EXPECT_EQ(readFile(input), list) << name;
            // A direct run still reports the joining phase.
            EXPECT_EQ(progress.phases, std::vector<int> { 1 }) << name;
            if (!direct) {
                expected[0] = readFile(dir.file("sorted.txt"));
                expected[1] = readFile(dir.file("duplist.tmp"));
                continue;
            }
            EXPECT_EQ(readFile(dir.file("sorted.txt")), expected[0]) << name;
            EXPECT_EQ(readFile(dir.file("duplist.tmp")), expected[1]) << name;
        }
        // By bytes, uppercase sorts before lowercase and the byte-order mark is skipped. Ignoring
        // case, lines that differ only in case are copies, so one line of each remains.
        EXPECT_EQ(expected[0], ignoreCase ? "A@x\r\nb@x\r\nc@x\r\n" : "A@x\r\nB@X\r\na@x\r\nb@x\r\nc@x\r\n");
    }

    // Two lists are joined in the work file even when the caller would read a single one directly.
    WorkFileSortParams joined { { input, input }, sortWorkFiles(dir.file("sorted.txt"), "/"), 0, 0 };
    joined.readSingleInputDirectly = true;
    // Runs without a progress sink.
    ASSERT_FALSE(runSort(joined).error);
    EXPECT_EQ(readFile(dir.file("merglist.tmp")), list + list);
}

TEST(SortTool, FailuresStopTheRunAndNameTheFile)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "b\r\na\r\n");
    std::filesystem::create_directory(dir.file("sub"));
    // A work file's name that is a link to a file of the user's: the run never writes through it.
    const std::string notes = dir.write("notes.txt", "notes\r\n");
    // Each folder holds an old out.txt. A run that fails on its work file must leave that file
    // untouched.
    for (const char* folder : { "mlink", "dlink" }) {
        std::filesystem::create_directory(dir.file(folder));
        dir.write(std::string(folder) + "/out.txt", "old\r\n");
    }
    // Both work file names are links to the user's notes. The run must fail on the link rather
    // than write the sort's data into notes.txt.
    std::filesystem::create_symlink(notes, dir.file("mlink/merglist.tmp"));
    std::filesystem::create_symlink(notes, dir.file("dlink/duplist.tmp"));
    struct FailCase
    {
        const char* name;
        std::vector<std::string> inputs;
        std::string outputText;
        std::string failingPath;
        std::errc code;
        bool merged; // phase 1 reached
    };
    // Nothing checks the inputs or folders before runSort, so vanished files fail inside the run.
    // An input or a merge work file that cannot be opened stops the run before the joining phase.
    // An output or duplicates file that cannot be opened fails only after the inputs are joined.
    const FailCase table[] = {
        { "input vanished after the check", { a, dir.file("gone.txt") }, dir.file("out.txt"), dir.file("gone.txt"),
            std::errc::no_such_file_or_directory, false },
        { "output folder vanished", { a }, dir.file("gone/out.txt"), dir.file("gone/merglist.tmp"),
            std::errc::no_such_file_or_directory, false },
        { "empty output name", { a }, dir.path() + "/", dir.path() + "/", std::errc::is_a_directory, true },
        { "output is a folder", { a }, dir.file("sub"), dir.file("sub"), std::errc::is_a_directory, true },
        { "merge work file is a link", { a }, dir.file("mlink/out.txt"), dir.file("mlink/merglist.tmp"),
            std::errc::too_many_symbolic_link_levels, false },
        { "duplicates work file is a link", { a }, dir.file("dlink/out.txt"), dir.file("dlink/duplist.tmp"),
            std::errc::too_many_symbolic_link_levels, true },
    };
    for (const auto& row : table) {
        PhaseRecorder progress;
        // Every output path here is absolute, so the working directory "/" plays no part.
        const SortResult result = runSort({ row.inputs, sortWorkFiles(row.outputText, "/"), 0, 0 }, progress);
        ASSERT_TRUE(result.error) << row.name;
        EXPECT_EQ(result.error->path, row.failingPath) << row.name;
        EXPECT_EQ(result.error->code, row.code) << row.name << ": " << result.error->message();
        // Compares whether the joining phase was reached with what each row expects.
        EXPECT_EQ(!progress.phases.empty(), row.merged) << row.name;
    }
    // No run wrote through the links or replaced the old outputs.
    EXPECT_EQ(readFile(notes), "notes\r\n");
    EXPECT_EQ(readFile(dir.file("mlink/out.txt")), "old\r\n");
    EXPECT_EQ(readFile(dir.file("dlink/out.txt")), "old\r\n");
}

} // namespace
