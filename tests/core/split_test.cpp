// SPDX-License-Identifier: MIT
#include "byte_levels.h"
#include "core/split.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;
using quillmark::test::readFile;
using quillmark::test::TempDir;
using namespace std::string_literals;

namespace {

// Builds the path from this source file's own location: two folders up from it, then
// fixtures/listtools and the given name. It therefore depends on the path that __FILE__ holds when
// this file is compiled.
std::string fixture(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures/listtools" / name).string();
}

std::string items(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "u" + std::to_string(i) + "@x.com\r\n";
    return text;
}

// The numbered files in the folder and nothing else.
std::vector<std::string> splitFiles(const TempDir& dir, const std::string& except)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // The input is skipped by comparing whole path strings, so the caller must pass it in the
        // same form the iterator gives, that is the folder path joined with the name.
        if (entry.path().string() != except)
            names.push_back(entry.path().filename().string());
    }
    // The sort is needed because directory_iterator yields entries in no set order, and the result
    // is compared with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// One row of the table: the list written as input, the limit passed to runSplit, and the exact
// bytes expected in each numbered file. An empty contents vector means no file may be written.
struct SplitCase
{
    const char* name;
    std::string list;
    std::int32_t limit;
    std::vector<std::string> contents; // Spliter1.txt, Spliter2.txt, ...
};

TEST(SplitEngine, NumberedFilesOfTheLimitAndTheRestInTheLast)
{
    // Traces of the less plain rows: "a\r\n\r\n\r\nb\r\n" holds the items a, "", "", b, so limit 2
    // gives "a" plus one blank in the first file and the other blank plus "b" in the second. In
    // "a, \"b\",c\rd", commas and the lone CR end items, the blank after a comma and the quotes
    // are dropped, and "d" gets CR LF although the input had none.
    const SplitCase table[] = {
        { "10 items by 4", items(1, 10), 4, { items(1, 4), items(5, 8), items(9, 10) } },
        { "8 items by 4: no empty third file", items(1, 8), 4, { items(1, 4), items(5, 8) } },
        { "empty input: no file", "", 4, {} },
        { "limit 0 is never reached", items(1, 5), 0, { items(1, 5) } },
        { "a negative limit neither", items(1, 3), -2, { items(1, 3) } },
        { "limit 1", items(1, 3), 1, { items(1, 1), items(2, 2), items(3, 3) } },
        { "blank lines are items", "a\r\n\r\n\r\nb\r\n", 2, { "a\r\n\r\n", "\r\nb\r\n" } },
        { "commas split, quotes dropped, last line ended", "a, \"b\",c\rd", 3, { "a\r\nb\r\nc\r\n", "d\r\n" } },
    };
    for (const auto& row : table) {
        // Each row gets a fresh folder, so files left by an earlier row cannot be counted for this
        // one.
        TempDir dir;
        const std::string input = dir.write("list.adr", row.list);
        // The fields are the input path, the limit, the base name and the output folder.
        const SplitResult result = runSplit({ input, row.limit, "Spliter", dir.path() });
        // The streamed message is built only when the assertion fails, that is when error is set.
        ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
        ASSERT_EQ(result.files.size(), row.contents.size()) << row.name;
        std::vector<std::string> expectedNames;
        for (std::size_t i = 0; i < row.contents.size(); ++i) {
            const std::string path = dir.file("Spliter" + std::to_string(i + 1) + ".txt");
            expectedNames.push_back("Spliter" + std::to_string(i + 1) + ".txt");
            EXPECT_EQ(readFile(path), row.contents[i]) << row.name << " file " << i + 1;
            EXPECT_EQ(result.files[i].path, path);
            // Every expected item ends in CR LF, so the number of LF bytes is the number of items.
            // For example, items(5, 8) holds 4.
            const auto lines = std::count(row.contents[i].begin(), row.contents[i].end(), '\n');
            EXPECT_EQ(result.files[i].count, lines) << row.name;
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        // Listing the folder without the input shows that no extra file is left, such as an empty
        // third file for 8 items by 4.
        EXPECT_EQ(splitFiles(dir, input), expectedNames) << row.name;
        // The input must be left byte for byte as it was written.
        EXPECT_EQ(readFile(input), row.list);
    }
}

TEST(SplitEngine, SameFilesAtEveryBufferSize)
{
    // With limit 3 the fixture's items fall into files of 3, 3, 3 and 1. The second file starts
    // with an empty item. The third holds bytes beyond ASCII and a NUL byte, kept as they are; the
    // s suffix is what keeps the NUL inside the literal.
    const std::string expected[] = {
        "ann@example.com\r\nbob@example.org\r\ncarl@example.com\r\n",
        "\r\ndora@mail.example.com\r\nEve@EXAMPLE.COM\r\n",
        "ren\xe9@caf\xe9.com\r\n"s + "nul\0byte@example.com\r\n"s + "ann@example.com\r\n",
        "last@example.net\r\n",
    };
    // A buffer of 1 byte cuts every item across reads, so equal output at every size shows that
    // items are joined across buffer ends.
    for (const std::size_t bufferSize : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 }, kReadBufferSize }) {
        TempDir dir;
        const SplitResult result = runSplit({ fixture("mixed.txt"), 3, "part", dir.path(), bufferSize });
        ASSERT_FALSE(result.error);
        ASSERT_EQ(result.files.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readFile(dir.file("part" + std::to_string(i + 1) + ".txt")), expected[i]) << bufferSize;
        // Ten items by 3 leave one item for the fourth file.
        EXPECT_EQ(result.files[3].count, 1);
    }
}

TEST(SplitEngine, NamesEntriesAndReplacedFiles)
{
    TempDir dir;
    const std::string input = dir.write("list.txt", items(1, 3));
    // The old file is far longer than the new content, so an in-place overwrite that did not
    // truncate would leave stray bytes after the new items.
    dir.write("1.txt", std::string(4000, 'z'));
    // An empty base name gives bare numbered names "1.txt" and "2.txt". The folder has a trailing
    // slash, yet the expected paths come from dir.file.
    SplitResult result = runSplit({ input, 2, "", dir.path() + "/" });
    ASSERT_FALSE(result.error);
    EXPECT_EQ(readFile(dir.file("1.txt")), items(1, 2)) << "an older, longer file is replaced";
    EXPECT_EQ(readFile(dir.file("2.txt")), items(3, 3));
    // The entry text is "<count> addresses to <path>", and the count is not made singular, as "1
    // addresses" on the next line shows.
    EXPECT_EQ(splitEntryText(result.files[0]), "2 addresses to " + dir.file("1.txt"));
    EXPECT_EQ(splitEntryText(result.files[1]), "1 addresses to " + dir.file("2.txt"));

    // splitFilePath joins the folder, the base name, the file number and ".txt" with one slash.
    // The root folder gets no second slash, and spaces in the base are kept.
    EXPECT_EQ(splitFilePath("/home/ann", "Spliter", 10), "/home/ann/Spliter10.txt");
    EXPECT_EQ(splitFilePath("/", "a b", 1), "/a b1.txt");
}

// Each file is reported when it is finished, before the next one exists.
TEST(SplitEngine, ReportsEachFileWhenFinished)
{
    // At each report the recorder stores the entry text and whether the next numbered file already
    // exists at that moment.
    struct Recorder : ProgressSink
    {
        const TempDir* dir;
        std::vector<std::string> entries;
        std::vector<bool> nextExisted;
        void fileWritten(const SplitFile& file) override
        {
            entries.push_back(splitEntryText(file));
            // After the push, entries.size() is the number of the file just reported, so +1 names
            // the following one. After the first report it looks for s2.txt, and after the last
            // for s4.txt.
            nextExisted.push_back(
                std::filesystem::exists(dir->file("s" + std::to_string(entries.size() + 1) + ".txt")));
        }
    } recorder;
    TempDir dir;
    recorder.dir = &dir;
    const std::string input = dir.write("list.txt", items(1, 5));
    const SplitResult result = runSplit({ input, 2, "s", dir.path() }, recorder);
    ASSERT_FALSE(result.error);
    const std::vector<std::string> expected { "2 addresses to " + dir.file("s1.txt"),
        "2 addresses to " + dir.file("s2.txt"), "1 addresses to " + dir.file("s3.txt") };
    EXPECT_EQ(recorder.entries, expected);
    // Each of the three reports, the last one included, saw no following file.
    EXPECT_EQ(recorder.nextExisted, std::vector<bool>(3, false));
}

TEST(SplitEngine, FailuresLeaveTheFolderAsItWas)
{
    TempDir dir;
    const std::string input = dir.write("list.txt", items(1, 5));

    // The second name is taken by a folder: no file takes its name, and the old first file stays as it was.
    dir.write("s1.txt", "old\r\n");
    // A folder named s2.txt blocks the second output, while s1.txt could be written.
    std::filesystem::create_directory(dir.file("s2.txt"));
    // A snapshot of the folder's names, so the run can be shown to leave no temporary or partial
    // file behind.
    const auto before = quillmark::test::folderEntries(dir.path());
    SplitResult result = runSplit({ input, 2, "s", dir.path() });
    ASSERT_TRUE(result.error);
    // The error names the blocked path, and no file is reported even though the first part could
    // have been written.
    EXPECT_EQ(result.error->path, dir.file("s2.txt"));
    EXPECT_EQ(result.error->code, std::errc::is_a_directory);
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(readFile(dir.file("s1.txt")), "old\r\n");
    EXPECT_EQ(quillmark::test::folderEntries(dir.path()), before);

    // With a missing output folder, the error names the first numbered file inside it.
    result = runSplit({ input, 2, "s", dir.file("missing") });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, dir.file("missing/s1.txt"));
    EXPECT_TRUE(result.files.empty());

    // With a missing input, the error names the input itself.
    result = runSplit({ dir.file("gone.txt"), 2, "s", dir.path() });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, dir.file("gone.txt"));

    // A slash in the base name would leave the folder.
    std::filesystem::create_directory(dir.file("sub"));
    // The s suffix keeps the NUL byte inside "a\0b". Each base name must be refused as
    // invalid_argument, with the path built for file 1, before anything is written.
    for (const std::string& base : { "sub/x"s, "../x"s, "a\0b"s }) {
        result = runSplit({ input, 2, base, dir.file("sub") });
        ASSERT_TRUE(result.error) << base;
        EXPECT_EQ(result.error->code, std::errc::invalid_argument);
        EXPECT_EQ(result.error->path, splitFilePath(dir.file("sub"), base, 1));
    }
    // Nothing was created in sub, and the "../x" base did not write x1.txt into the parent folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x1.txt")));
    EXPECT_EQ(readFile(input), items(1, 5));
}

// Blanks and tabs around the number, one sign and leading zeros are accepted. Anything outside the
// int32 range, a fraction, an exponent or a non-ASCII digit is refused. The failure text is empty
// exactly when a limit is given.
TEST(SplitLimit, WholeNumbersThatFitIn32Bits)
{
    struct Row
    {
        const char* text;
        std::optional<std::int32_t> limit;
    } table[] = {
        { "10000", 10000 }, { " \t4  ", 4 }, { "+4", 4 }, { "-3", -3 }, { "0", 0 }, { "007", 7 },
        { "2147483647", 2147483647 }, { "-2147483648", INT32_MIN }, { "2147483648", std::nullopt },
        { "-2147483649", std::nullopt }, { "99999999999999999999999999", std::nullopt }, { "", std::nullopt },
        { "abc", std::nullopt }, { "4 4", std::nullopt }, { "2.5", std::nullopt }, { "1e3", std::nullopt },
        { "+", std::nullopt }, { "--4", std::nullopt }, { "\xd9\xa4", std::nullopt }, // an Arabic-Indic digit
    };
    for (const auto& row : table) {
        const SplitLimit converted = convertSplitLimit(row.text);
        EXPECT_EQ(converted.limit, row.limit) << row.text;
        EXPECT_EQ(converted.failure.empty(), row.limit.has_value()) << row.text;
    }
    // There are two failure texts: one for text that is no whole number, including empty text, and
    // one for a whole number out of range.
    EXPECT_EQ(convertSplitLimit("ten").failure, "Number Per File must be a whole number, not \"ten\".");
    EXPECT_EQ(convertSplitLimit("").failure, "Number Per File must be a whole number, not \"\".");
    EXPECT_EQ(convertSplitLimit("3000000000").failure, "Number Per File is out of range: \"3000000000\".");
}

TEST(SplitCheck, MissingInput)
{
    TempDir dir;
    for (const std::string& input : { dir.file("missing.txt"), dir.path(), ""s }) {
        // The missing file, a folder and an empty path each fail the isExistingFile check. The
        // text puts a CR before the path.
        const auto failure = checkSplit({ input, 4, "Spliter", dir.path() }, isExistingFile);
        ASSERT_TRUE(failure) << input;
        EXPECT_EQ(failure->text, "Invalid path or file name for: \r" + input);
        EXPECT_EQ(failure->style, 48);
        EXPECT_EQ(failure->title, "Remove File");
    }
}

// Creating a numbered file anew would cut short the input that is being read.
TEST(SplitCheck, RefusesAnInputTheRunCouldWrite)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string list = elsewhere.write("list.txt", items(1, 9));
    const std::string inFolder = dir.write("Spliter2.txt", items(1, 9));
    // A hard link gives the list a second name, Spliter17.txt, that a run with base Spliter would
    // write over.
    ASSERT_EQ(::link(list.c_str(), dir.file("Spliter17.txt").c_str()), 0);
    ASSERT_EQ(::symlink(list.c_str(), elsewhere.file("link.txt").c_str()), 0);
    // Spliter3.txt is a symbolic link to other.txt, which is only created on the next line, so it
    // dangles until then.
    ASSERT_EQ(::symlink(elsewhere.file("other.txt").c_str(), dir.file("Spliter3.txt").c_str()), 0);
    const std::string other = elsewhere.write("other.txt", "o\r\n");

    struct Row
    {
        std::string input;
        std::string base;
        std::string refused; // empty: the check passes
    } table[] = {
        { inFolder, "Spliter", inFolder },
        { dir.path() + "/./Spliter2.txt", "Spliter", inFolder },
        { list, "Spliter", dir.file("Spliter17.txt") },
        { elsewhere.file("link.txt"), "Spliter", dir.file("Spliter17.txt") },
        { other, "Spliter", dir.file("Spliter3.txt") },
        { inFolder, "Split", "" }, // Split2.txt is not this file, and "er2" is no number
        { inFolder, "spliter", "" }, // case counts
        { list, "Spliter1", dir.file("Spliter17.txt") }, // Spliter1 + 7
        { list, "", "" },
    };
    // The row with "./" in the path shows that paths are compared as files rather than as strings.
    // "Spliter1" with the number 7 makes Spliter17. An empty base gives names like 17.txt, none of
    // which exist here.
    for (const auto& row : table) {
        const auto failure = checkSplit({ row.input, 4, row.base, dir.path() }, isExistingFile);
        if (row.refused.empty()) {
            // failure->text is evaluated only when the assertion fails, that is when failure is
            // set.
            EXPECT_FALSE(failure) << row.input << " " << row.base << ": " << failure->text;
            continue;
        }
        ASSERT_TRUE(failure) << row.input << " " << row.base;
        // The text names the numbered path that would be written, not the input path given. For
        // the symbolic link row it is Spliter17.txt.
        EXPECT_EQ(failure->text, "The output file is the same file as one of the input files:\r" + row.refused);
        EXPECT_EQ(failure->style, 48);
        EXPECT_EQ(failure->title, "Remove File");
    }

    // Names the run never writes: a leading zero, no number.
    TempDir third;
    const std::string zero = third.write("Spliter02.txt", "a\r\n");
    const std::string bare = third.write("Spliter.txt", "a\r\n");
    // The run's numbers never start with 0 and are never left out, so these names are not refused.
    EXPECT_FALSE(checkSplit({ zero, 4, "Spliter", third.path() }, isExistingFile));
    EXPECT_FALSE(checkSplit({ bare, 4, "Spliter", third.path() }, isExistingFile));
    // The check only reads; both inputs keep their content.
    EXPECT_EQ(readFile(inFolder), items(1, 9));
    EXPECT_EQ(readFile(list), items(1, 9));
}

// A folder seen through a file system that takes "spliter1.txt" for "Spliter1.txt", or one that cannot be listed:
// whether a numbered file is the input is decided by looking up the very name the run writes.
TEST(SplitEngine, NeverReplacesTheInputUnderAnyName)
{
    TempDir dir;
    const std::string input = dir.write("spliter1.txt", items(1, 5));
    const std::string old = dir.write("Spliter2.txt", "old\r\n");
    FileIdentity inputIdentity;
    // identifyFile returns 0 on success and fills in the identity that the fake lookups below hand
    // out.
    ASSERT_EQ(identifyFile(input, inputIdentity), 0);

    struct Row
    {
        const char* name;
        bool listable;
        bool caseless; // the file system gives "spliter1.txt" for "Spliter1.txt"
        int secondLookup; // what looking up Spliter2.txt gives: 0 finds the old file
        std::errc expected;
        std::string refusedInCheck; // the check can refuse only what it can list
    } table[] = {
        { "caseless names, listed", true, true, 0, std::errc(), dir.file("Spliter1.txt") },
        { "caseless names, not listable", false, true, 0, std::errc(), "" },
        { "a name that cannot be looked up", true, false, EACCES, std::errc::permission_denied, "" },
    };
    for (const auto& row : table) {
        const std::string caseless = dir.file("Spliter1.txt");
        const std::string second = dir.file("Spliter2.txt");
        SplitFolderView view;
        // The fake listing returns nullopt to stand for a folder that cannot be listed; otherwise
        // it passes the call to the real view.
        view.list = [&](const std::string& folder) -> std::optional<std::vector<std::string>> {
            if (!row.listable)
                return std::nullopt;
            return realSplitFolderView().list(folder);
        };
        // The fake lookup makes Spliter1.txt resolve to the input's identity, as a caseless file
        // system would. It makes Spliter2.txt fail with the row's errno value, and passes every
        // other path to identifyFile.
        view.identify = [&](const std::string& path, FileIdentity& identity) {
            if (path == caseless && row.caseless) {
                identity = inputIdentity;
                return 0;
            }
            if (path == second && row.secondLookup != 0)
                return row.secondLookup;
            return identifyFile(path, identity);
        };
        SplitParams params { input, 2, "Spliter", dir.path() };
        // Setting params.view makes both checkSplit and runSplit use the fake listing and lookup.
        params.view = &view;

        // When the folder can be listed, the check refuses Spliter1.txt although the folder holds
        // only "spliter1.txt", so it looks up the name it would write. When the folder cannot be
        // listed, the check passes.
        const auto failure = checkSplit(params, isExistingFile);
        if (row.refusedInCheck.empty()) {
            EXPECT_FALSE(failure) << row.name;
        } else {
            ASSERT_TRUE(failure) << row.name;
            EXPECT_EQ(
                failure->text, "The output file is the same file as one of the input files:\r" + row.refusedInCheck);
        }

        const auto before = quillmark::test::folderEntries(dir.path());
        const SplitResult result = runSplit(params);
        // Even when the check passes, the run fails before writing anything: either Spliter1.txt
        // is found to be the input (outputIsInput), or the lookup of Spliter2.txt fails and its
        // errno comes back as the error code.
        ASSERT_TRUE(result.error) << row.name;
        if (row.secondLookup == 0) {
            EXPECT_EQ(result.error->path, caseless) << row.name;
            EXPECT_EQ(result.error->code, ToolError::outputIsInput) << row.name;
            EXPECT_EQ(
                result.error->message(), caseless + ": The output file is the same file as one of the input files");
        } else {
            EXPECT_EQ(result.error->path, second) << row.name;
            EXPECT_EQ(result.error->code, row.expected) << row.name;
        }
        // No file was counted, the input and the old second file are unchanged, and the folder
        // holds the same names as before.
        EXPECT_EQ(result.fileCount, 0) << row.name;
        EXPECT_EQ(readFile(input), items(1, 5)) << row.name;
        EXPECT_EQ(readFile(old), "old\r\n") << row.name;
        EXPECT_EQ(quillmark::test::folderEntries(dir.path()), before) << row.name;
    }
}

// The files take their names only at the end, each replacing a file of that name with its permission bits kept;
// a file of the folder that is no numbered file is never touched.
TEST(SplitEngine, ReplacesOldFilesAtTheEndKeepingTheirPermissions)
{
    TempDir dir;
    const std::string input = dir.write("list.txt", items(1, 3));
    const std::string old = dir.write("s1.txt", "old\r\n");
    // The old s1.txt gets mode 0640 so the test can show that its replacement keeps those bits.
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    // s9.txt is no name this two-file run writes, so it must stay untouched.
    const std::string kept = dir.write("s9.txt", "nine\r\n");

    std::vector<std::string> seen;
    struct Watch : ProgressSink
    {
        std::vector<std::string>* seen;
        void fileWritten(const SplitFile& file) override { seen->push_back(readFile(file.path)); }
    } watch;
    watch.seen = &seen;
    SplitParams params { input, 2, "s", dir.path() };
    // With listFiles off, result.files stays empty while fileCount still counts the files and the
    // sink is still called.
    params.listFiles = false;
    const SplitResult result = runSplit(params, watch);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.fileCount, 2);
    EXPECT_TRUE(result.files.empty());
    // When each file is reported, reading file.path gives that file's full content.
    EXPECT_EQ(seen, (std::vector<std::string> { items(1, 2), items(3, 3) }));
    struct stat info;
    ASSERT_EQ(::stat(old.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(kept), "nine\r\n");
    // The exact set of names shows that the run leaves no temporary file.
    EXPECT_EQ(quillmark::test::folderEntries(dir.path()),
        (std::set<std::string> { "list.txt", "s1.txt", "s2.txt", "s9.txt" }));
}

// Split copies runs of plain CR LF lines from the read buffer into the numbered files: against the model's items
// written one by one with CR LF, on random lists, for limits that end files inside and between runs, at every
// level and with buffers that cut runs short; the percentages too (after every 4096th item, at its read position).
TEST(SplitEngine, SameFilesAsItemByItemOnRandomLists)
{
    struct Recorder : ProgressSink
    {
        std::vector<double> percents;
        void percent(double value) override { percents.push_back(value); }
    };
    // A fixed seed makes the random lists the same on every run.
    std::mt19937 random(3);
    std::string large;
    // Random lines alternate with 400 plain lines until the list is over 400000 bytes, so runs of
    // plain lines cross the 4096-item marks.
    while (large.size() < 400000) { // random lines between long runs of plain ones, which cross the 4096ths
        large += quillmark::test::randomList(random, 20) + "\r\n";
        for (int i = 0; i < 400; ++i)
            large += "u" + std::to_string(i) + "@x.com\r\n";
    }
    // Small limits on a small list (one file per few items), large ones and none on a list of several percentages.
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>> runs
        = { { quillmark::test::randomList(random, 150), { 1, 3, 7 } }, { large, { 1000, 4096, 5000, 0 } } };
    for (const auto& [list, limits] : runs) {
        TempDir source;
        const std::string path = source.write("list.txt", list);
        // The model gives each item's text and its byte position in the list.
        const auto items = quillmark::model::modelItems(list);
        std::vector<double> percents;
        // A percentage is expected after every 4096th item (index 4095, 8191, ...), computed as
        // the position divided by the list size, times 100. For example, position 200000 of 400000
        // gives 50. The doubles are compared exactly.
        for (std::size_t i = 4095; i < items.size(); i += 4096)
            percents.push_back(static_cast<double>(items[i].position) / static_cast<double>(list.size()) * 100.0);
        for (const std::int32_t limit : limits) {
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // A new file starts at item 0 and then at every limit-th item; a limit of 0 or
                // less starts only the first. For example, limit 3 starts files at items 0, 3 and
                // 6. An empty list leaves the vector empty.
                if (limit <= 0 ? i == 0 : i % static_cast<std::size_t>(limit) == 0)
                    expected.emplace_back();
                expected.back() += items[i].text + "\r\n";
            }
            // Each level from byteClassLevels stays set for the scope object's lifetime, that is
            // one pass of the loop body.
            for (const auto level : byteClassLevels()) {
                ByteClassLevelScope scope(level);
                // A 65-byte buffer cuts the long runs of plain lines short.
                for (const std::size_t bufferSize : { std::size_t { 65 }, kReadBufferSize }) {
                    const std::string where = "limit " + std::to_string(limit) + " " + levelName(level) + " buffer "
                        + std::to_string(bufferSize);
                    TempDir dir;
                    Recorder recorder;
                    const SplitResult result
                        = runSplit({ path, limit, "part", dir.path(), bufferSize, false }, recorder);
                    ASSERT_FALSE(result.error) << where;
                    // fileCount is an int64, hence the cast of the expected size.
                    ASSERT_EQ(result.fileCount, static_cast<std::int64_t>(expected.size())) << where;
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_EQ(readFile(dir.file("part" + std::to_string(i + 1) + ".txt")), expected[i])
                            << where << " file " << i + 1;
                    // Every level and buffer size must report the same percentages as the model.
                    EXPECT_EQ(recorder.percents, percents) << where;
                }
            }
        }
    }
}

} // namespace
