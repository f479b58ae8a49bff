// SPDX-License-Identifier: MIT
#include "byte_levels.h"
#include "core/extract.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;
using quillmark::test::readFile;
using quillmark::test::TempDir;
using namespace std::string_literals;

namespace {

// Builds the path from this source file's own location: up from tests/core to tests, then into
// fixtures/listtools. The fixtures are therefore read from the source tree wherever the test
// binary runs.
std::string fixture(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures/listtools" / name).string();
}

// One table row: the list's bytes, the keyword, whether the run keeps the items without it, the
// exact bytes the output must hold, and the number of items the run must report written.
struct ExtractCase
{
    const char* name;
    std::string list;
    std::string keyword;
    bool unExtract;
    std::string expected;
    // Counts items, not bytes: it equals the number of CRLF-ended lines in expected.
    std::int64_t written;
};

TEST(ExtractEngine, CaseSensitiveSubstringTestPerItem)
{
    const ExtractCase table[] = {
        { "anywhere in the item, case counts", "a@x.com\r\nb.com@y.org\r\nc@Z.COM\r\n", ".com", false,
            "a@x.com\r\nb.com@y.org\r\n", 2 },
        { "un-extract keeps the others", "a@x.com\r\nb.com@y.org\r\nc@Z.COM\r\n", ".com", true, "c@Z.COM\r\n", 1 },
        { "a line is tested part by part", "a@x.com, b@y.org,c@z.com\r\n", ".com", false, "a@x.com\r\nc@z.com\r\n", 2 },
        { "quotes and leading blanks dropped", "  \"q@x.com\"\r\n\t r@x.com\r\n", ".com", false,
            "q@x.com\r\nr@x.com\r\n", 2 },
        { "blank line dropped by extract", "a@x.com\r\n\r\n", ".com", false, "a@x.com\r\n", 1 },
        { "blank line kept by un-extract", "a@x.com\r\n\r\nb@y\r\n", ".com", true, "\r\nb@y\r\n", 2 },
        { "empty keyword is in every item, the empty one too", "a\r\n\r\nb", "", false, "a\r\n\r\nb\r\n", 3 },
        { "empty keyword leaves un-extract nothing", "a\r\n\r\nb", "", true, "", 0 },
        { "keyword taken as typed", "a com\r\nb.com\r\n", " com", false, "a com\r\n", 1 },
        { "nothing passes", "a@x.org\r\n", ".com", false, "", 0 },
        { "duplicates stay", "a@x.com\r\na@x.com\r\n", ".com", false, "a@x.com\r\na@x.com\r\n", 2 },
        { "eight-bit and NUL bytes compared as bytes", "caf\xe9\r\nn\0l\r\ncafe\r\n"s, "\xe9"s, false, "caf\xe9\r\n",
            1 },
        { "NUL in the keyword", "caf\xe9\r\nn\0l\r\ncafe\r\n"s, "\0"s, false, "n\0l\r\n"s, 1 },
    };
    // A fresh TempDir per row, so no row sees another row's list or output.
    for (const auto& row : table) {
        TempDir dir;
        // Only four fields are given; the read buffer size, set in the later tests, takes whatever
        // ExtractParams gives a member left out.
        ExtractParams params { { dir.write("list.txt", row.list) }, dir.file("new.txt"), row.keyword, row.unExtract };
        const ExtractResult result = runExtract(params);
        // gtest evaluates the streamed message only when the assertion fails, so error is
        // dereferenced only when it is set.
        ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
        EXPECT_EQ(readFile(params.outputPath), row.expected) << row.name;
        EXPECT_EQ(result.written, row.written) << row.name;
    }
}

// The fixture mixes line ends, a byte-order mark, quotes, a NUL and a last line without line end; every buffer
// size must give the same items.
TEST(ExtractEngine, SeveralInputsInListOrderAtEveryBufferSize)
{
    TempDir dir;
    const std::string mixed = fixture("mixed.txt");
    const std::string other = dir.write("other.txt", "zed@example.com");
    // The six items of mixed.txt that hold ".com", in file order, with quotes and the byte-order
    // mark gone and each ended by CRLF; the repeated ann stays. The NUL needs the s suffix, or the
    // literal would end there.
    const std::string kept = "ann@example.com\r\ncarl@example.com\r\ndora@mail.example.com\r\n"
                             "ren\xe9@caf\xe9.com\r\n"
        + "nul\0byte@example.com\r\n"s + "ann@example.com\r\n";
    // The four items without ".com": the upper-case match counts as none, and the blank line
    // survives un-extract as an empty item.
    const std::string dropped = "bob@example.org\r\n\r\nEve@EXAMPLE.COM\r\nlast@example.net\r\n";
    // Sizes 1, 2 and 3 make reads end inside every CRLF, quote, byte-order mark and keyword, so
    // items must be joined across reads; kReadBufferSize adds the large case.
    for (const std::size_t bufferSize : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 }, kReadBufferSize }) {
        ExtractParams params { { mixed, other, mixed }, dir.file("new.txt"), ".com", false, bufferSize };
        auto result = runExtract(params);
        ASSERT_FALSE(result.error);
        // other.txt has no line end, yet its one item comes out with CRLF, between the two copies
        // of mixed.txt.
        EXPECT_EQ(readFile(params.outputPath), kept + "zed@example.com\r\n" + kept) << bufferSize;
        // 13 = six kept items from each copy of mixed.txt, plus zed.
        EXPECT_EQ(result.written, 13);

        // Only the mode flips; the same output path is replaced again.
        params.unExtract = true;
        result = runExtract(params);
        ASSERT_FALSE(result.error);
        EXPECT_EQ(readFile(params.outputPath), dropped + dropped) << bufferSize;
        // 8 = the four dropped items twice; zed holds ".com" and adds nothing.
        EXPECT_EQ(result.written, 8);
    }
}

TEST(ExtractEngine, ReplacesALongerOutputAndLeavesInputsUnchanged)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a@x.com\r\n");
    // The old output is 3000 bytes against the new 9, so any tail left behind would show in the
    // compare.
    ExtractParams params { { list }, dir.write("new.txt", std::string(3000, 'z')), ".com" };
    ASSERT_FALSE(runExtract(params).error);
    EXPECT_EQ(readFile(params.outputPath), "a@x.com\r\n");
    // The input is only read, never written.
    EXPECT_EQ(readFile(list), "a@x.com\r\n");
}

TEST(ExtractEngine, FailuresNameTheFileAndKeepTheCount)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a@x.com\r\nb@y.com\r\n");
    const std::string gone = dir.file("gone.txt");

    // An empty output path fails the way an open of "" does, with no such file or directory.
    auto result = runExtract({ { list }, "", ".com" });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::no_such_file_or_directory);

    // The count is what the run reached; the output file keeps what it held before.
    ExtractParams vanished { { list, gone }, dir.write("new.txt", "old\r\n"), ".com" };
    result = runExtract(vanished);
    ASSERT_TRUE(result.error);
    // The error names the input that failed to open, not the output.
    EXPECT_EQ(result.error->path, gone);
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(readFile(vanished.outputPath), "old\r\n");

    // /dev/full accepts the open and fails each write with ENOSPC, which comes back as the error
    // code.
    result = runExtract({ { list }, "/dev/full", ".com" });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::no_space_on_device);
}

TEST(ExtractCheck, MessagesInOrder)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a");
    const std::string missing = dir.file("missing.txt");

    // The first check: no inputs at all, reported with style 0 and the Extracting title.
    // isExistingFile is the predicate checkExtract applies to paths.
    auto failure = checkExtract({ {}, dir.file("new.txt"), ".com" }, isExistingFile);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, "You must add the files you want to extract.");
    EXPECT_EQ(failure->style, 0);
    EXPECT_EQ(failure->title, "Extracting");

    // Both orders put a bad path second, so the message must name whichever bad entry comes first,
    // whether a missing file or a folder.
    for (const auto& inputs : { std::vector<std::string> { list, missing, dir.path() },
             std::vector<std::string> { list, dir.path(), missing } }) {
        // An empty output and an empty keyword do not stop the check before it reaches the inputs.
        failure = checkExtract({ inputs, "", "" }, isExistingFile);
        ASSERT_TRUE(failure);
        // The message text and the path are joined by a lone carriage return.
        EXPECT_EQ(failure->text, "Invalid path or file name for: \r" + inputs[1]);
        EXPECT_EQ(failure->style, 48);
        EXPECT_EQ(failure->title, "Remove File");
    }

    // A repeated input, an empty output path and an empty keyword all pass.
    EXPECT_FALSE(checkExtract({ { list, list }, "", "" }, isExistingFile));

    // With both a bad input and an output equal to an input, the bad input is the one reported.
    failure = checkExtract({ { missing, list }, list, "" }, isExistingFile);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "Remove File") << "the paths come before the output";

    // The output is a symlink to the input, so the check must compare files rather than names, and
    // must leave the input untouched.
    ASSERT_EQ(::symlink(list.c_str(), dir.file("link.txt").c_str()), 0);
    failure = checkExtract({ { list }, dir.file("link.txt"), "" }, isExistingFile);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, "The output file is the same file as one of the input files:\r" + dir.file("link.txt"));
    EXPECT_EQ(readFile(list), "a");
}

// Hits among lines that the one pass over the read bytes cannot take whole: a keyword cut by the end of the bytes
// read so far, comma lines and quoted items beside plain lines with hits in one block, a line end right before
// the keyword, one-byte and longer-than-a-block keywords, letter case; at every level and every small buffer size,
// against the item-by-item rule.
TEST(ExtractEngine, HitsNextToLinesReadItemByItem)
{
    // 70 bytes: longer than every buffer size below 70 in the loop, so a hit spans several reads.
    const std::string longKeyword(70, 'k');
    // Rows: a comma line, a quoted item and a blank-led item among plain ones. Then case variants
    // beside lone CR and LF line ends. Then a one-byte keyword at the start and end of items,
    // beside an empty item, a comma pair and an unclosed quote. Last, the long keyword found at
    // offset 1, missed by one byte, before a comma, and alone.
    const std::pair<std::string, std::string> table[] = {
        { "a@x.com\r\nb@x.com,c@y.org\r\n\"d@x.com\"\r\ne@x.com\r\n f@x.com\r\ng@x.org\r\n", ".com" },
        { "a@x.COM\r\nb@x.Com\r\nc@x.com\r\nd@x.com\re@x.com\nf@x.com\r\n", ".com" },
        { "mx\r\nm\r\nxm\r\n\r\nm,m\r\nqq\r\n\"m\r\nm\r\n", "m" },
        { "y" + longKeyword + "\r\n" + longKeyword.substr(1) + "\r\n" + longKeyword + ",x\r\n" + longKeyword + "\r\n",
            longKeyword },
    };
    TempDir dir;
    for (const auto& [list, keyword] : table) {
        const std::string path = dir.write("list.txt", list);
        for (const bool unExtract : { false, true }) {
            // The reference: modelItems splits the list, each item is tested alone with
            // std::string::find, and each kept one gets CRLF.
            std::string expected;
            for (const auto& item : quillmark::model::modelItems(list)) {
                if ((item.text.find(keyword) != std::string::npos) != unExtract)
                    expected += item.text + "\r\n";
            }
            // Each level from byteClassLevels, held by the scope object for the body of this loop.
            for (const auto level : byteClassLevels()) {
                ByteClassLevelScope scope(level);
                // Sizes 1 through 100 one at a time, then 140; the next step, to 180, ends the
                // loop.
                for (std::size_t bufferSize = 1; bufferSize <= 140; bufferSize += bufferSize < 100 ? 1 : 40) {
                    ExtractParams params { { path }, dir.file("out.txt"), keyword, unExtract, bufferSize };
                    ASSERT_FALSE(runExtract(params).error);
                    ASSERT_EQ(readFile(params.outputPath), expected)
                        << levelName(level) << " buffer " << bufferSize << (unExtract ? " un " : " ") << list;
                }
            }
        }
    }
}

// Extract looks for the keyword over runs of plain lines at once and copies the lines it is not in through
// unchanged: against the item-by-item rule (the model's items, each tested alone) on random lists, for keywords
// that plain lines can and cannot hold (a comma, a blank, a line end, a quote), one byte long, empty, or found at
// the start or end of lines, at every level and with buffers that cut runs short; the running counts too (every
// 10000 items and at the end of each list).
TEST(ExtractEngine, SameAsTheItemByItemRuleOnRandomLists)
{
    // Collects, in order, every value runExtract reports through ProgressSink::count.
    struct Recorder : ProgressSink
    {
        std::vector<std::int64_t> counts;
        void count(std::int64_t value) override { counts.push_back(value); }
    };
    // Fixed seed 5, so every run builds the same lists and a failure can be repeated.
    std::mt19937 random(5);
    TempDir dir;
    std::vector<std::string> lists;
    for (int i = 0; i < 6; ++i)
        lists.push_back(quillmark::test::randomList(random, 1 + random() % 200));
    std::string large;
    while (large.size() < 400000) { // random lines between long runs of plain ones, which cross the 10000ths
        large += quillmark::test::randomList(random, 20) + "\r\n";
        for (int i = 0; i < 400; ++i)
            large += "u" + std::to_string(i) + (i % 3 == 0 ? "@x.com\r\n" : "@y.org\r\n");
    }
    lists.push_back(large);
    const std::vector<std::string> keywords
        = { ".com", "a", "m", "ab", "", "@c", "b,", " a", "\r\n", "\n", "\"", "ab.@com" };
    for (std::size_t at = 0; at < lists.size(); ++at) {
        const std::string& list = lists[at];
        const std::string path = dir.write("list" + std::to_string(at), list);
        const auto items = quillmark::model::modelItems(list);
        const bool isLarge = list.size() > 100000; // for the running counts: fewer keywords and one buffer size
        for (const auto& keyword : keywords) {
            // The large list runs only with ".com", "a" and the empty keyword.
            if (isLarge && keyword != ".com" && keyword != "a" && !keyword.empty())
                continue;
            for (const bool unExtract : { false, true }) {
                std::string expected;
                std::vector<std::int64_t> counts;
                std::int64_t written = 0;
                // The counts are expected after every 10000th item of a pass and at the end of
                // each pass, while written runs on across both passes. With 25000 items all kept,
                // that gives 10000, 20000, 25000, 35000, 45000, 50000, because i restarts at 0 for
                // the second copy and written does not.
                for (int pass = 0; pass < 2; ++pass) { // the list given twice
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        if ((items[i].text.find(keyword) != std::string::npos) != unExtract) {
                            expected += items[i].text + "\r\n";
                            ++written;
                        }
                        if ((i + 1) % 10000 == 0)
                            counts.push_back(written);
                    }
                    counts.push_back(written);
                }
                for (const auto level : byteClassLevels()) {
                    ByteClassLevelScope scope(level);
                    // Sizes from one byte up to 1 << 20; the large list uses only the last.
                    for (const std::size_t bufferSize : { 1, 64, 65, 4096, 1 << 20 }) {
                        if (isLarge && bufferSize != 1 << 20)
                            continue;
                        const std::string where = "list " + std::to_string(at) + " keyword \"" + keyword + "\""
                            + (unExtract ? " un" : "") + " " + levelName(level) + " buffer "
                            + std::to_string(bufferSize);
                        // The same path given twice, matching the two passes built above.
                        ExtractParams params { { path, path }, dir.file("out.txt"), keyword, unExtract, bufferSize };
                        Recorder recorder;
                        const auto result = runExtract(params, recorder);
                        ASSERT_FALSE(result.error) << where;
                        ASSERT_EQ(readFile(params.outputPath), expected) << where;
                        EXPECT_EQ(result.written, written) << where;
                        EXPECT_EQ(recorder.counts, counts) << where;
                    }
                }
            }
        }
    }
}

} // namespace
