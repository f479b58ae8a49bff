// SPDX-License-Identifier: MIT
#include "byte_levels.h"
#include "core/error.h"
#include "core/input.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;
using quillmark::test::TempDir;

namespace {

// One input file with what each reader must give for it: items split at commas and line ends, with
// blanks trimmed and quotes removed, and raw lines split only at line ends.
struct ReadCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
    // Lines keep commas, quotes and blanks, so "a@x, b@y" is one line but two items.
    std::vector<std::string> lines;
};

// Every case is read with several buffer sizes, so that a line end, a quote or a byte-order mark split
// across a refill cannot hide.
const std::vector<ReadCase>& cases()
{
    // The static local is built once, so the instantiation below (for its index range and test
    // names) and every test body see the same vector in the same order. LF then CR counts as two
    // line ends, which is why "LfCrIsTwoLineEnds" gives an empty middle item. A comma before a
    // line end leaves an empty item, but a comma at file end does not.
    static const std::vector<ReadCase> all = {
        { "Empty", "", {}, {} },
        { "CrLf", "a@x\r\nb@y\r\n", { "a@x", "b@y" }, { "a@x", "b@y" } },
        { "LoneCr", "a@x\rb@y\r", { "a@x", "b@y" }, { "a@x", "b@y" } },
        { "LoneLf", "a@x\nb@y\n", { "a@x", "b@y" }, { "a@x", "b@y" } },
        { "LfCrIsTwoLineEnds", "a\n\rb", { "a", "", "b" }, { "a", "", "b" } },
        { "LastLineWithoutEnd", "a@x\r\nb@y", { "a@x", "b@y" }, { "a@x", "b@y" } },
        { "BlankLineIsEmptyItem", "a\r\n\r\nb\r\n", { "a", "", "b" }, { "a", "", "b" } },
        { "CommaSplitsItems", "a@x, b@y\r\n", { "a@x", "b@y" }, { "a@x, b@y" } },
        { "CommaBeforeLineEndGivesEmptyItem", "a,\r\nb", { "a", "", "b" }, { "a,", "b" } },
        { "CommaAtFileEndGivesNoItem", "a,", { "a" }, { "a," } },
        { "BlanksAroundUnquotedDropped", " \t a b \t,c  \r\n", { "a b", "c" }, { " \t a b \t,c  " } },
        { "OnlyBlanks", "   ", { "" }, { "   " } },
        { "QuotedKeepsBlanks", "\" a,b \"\r\nc", { " a,b ", "c" }, { "\" a,b \"", "c" } },
        { "TextAfterClosingQuoteDropped", "\"a\"junk,b\r\n", { "a", "b" }, { "\"a\"junk,b" } },
        { "TextAfterClosingQuoteToLineEnd", "\"a\" x\r\nb", { "a", "b" }, { "\"a\" x", "b" } },
        { "UnclosedQuoteEndsAtLineEnd", "\"a@x\r\nb@y\r\nc@z", { "a@x", "b@y", "c@z" }, { "\"a@x", "b@y", "c@z" } },
        { "UnclosedQuoteAtFileEnd", "\" a", { " a" }, { "\" a" } },
        { "QuoteInsideUnquotedIsOrdinary", "a\"b,c\r\n", { "a\"b", "c" }, { "a\"b,c" } },
        { "EmptyQuotes", "\"\"\r\n", { "" }, { "\"\"" } },
        { "NulAndHighBytesPassThrough", std::string("a\0\xff\xc3\xa9\r\n", 7), { std::string("a\0\xff\xc3\xa9", 5) },
            { std::string("a\0\xff\xc3\xa9", 5) } },
        { "ByteOrderMarkSkipped",
            "\xEF\xBB\xBF"
            "a@x\r\n",
            { "a@x" }, { "a@x" } },
        { "ByteOrderMarkOnlyAtStart",
            "a\r\n\xEF\xBB\xBF"
            "b",
            { "a",
                "\xEF\xBB\xBF"
                "b" },
            { "a",
                "\xEF\xBB\xBF"
                "b" } },
        { "PartialByteOrderMarkKept", "\xEF\xBB", { "\xEF\xBB" }, { "\xEF\xBB" } },
    };
    return all;
}

// Parameter tuple: element 0 is the buffer size and element 1 an index into cases().
class Reading : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>>
{
};

TEST_P(Reading, ItemsAndLinesMatchAtEveryBufferSize)
{
    const auto& readCase = cases()[std::get<1>(GetParam())];
    const std::size_t bufferSize = std::get<0>(GetParam());
    TempDir dir;
    const std::string path = dir.write("list.txt", readCase.bytes);

    // The loop copies each view into an owned string straight away, so the collected items never
    // rest on what the view points to once the reader has moved on.
    InputFile itemFile(path);
    ItemReader items(itemFile, bufferSize);
    std::vector<std::string> gotItems;
    std::string_view item;
    while (items.next(item))
        gotItems.emplace_back(item);
    EXPECT_EQ(gotItems, readCase.items) << readCase.name;
    // The position is the 1-based offset after the last item, so once all n bytes are consumed it
    // is n + 1. This gives 1 for the empty file, and the skipped byte-order mark still counts
    // toward n.
    EXPECT_EQ(items.position(), static_cast<std::int64_t>(readCase.bytes.size()) + 1) << readCase.name;

    // A second InputFile on the same path, so LineReader starts from the first byte and does not
    // share the file the item reader has already read to its end.
    InputFile lineFile(path);
    LineReader lines(lineFile, bufferSize);
    std::vector<std::string> gotLines;
    std::string_view line;
    while (lines.next(line))
        gotLines.emplace_back(line);
    EXPECT_EQ(gotLines, readCase.lines) << readCase.name;
}

// Combine takes the cross product of five buffer sizes and every case. Sizes 1 to 3 cut CR LF and
// the three-byte mark at each possible place.
INSTANTIATE_TEST_SUITE_P(BufferSizes, Reading,
    ::testing::Combine(
        ::testing::Values(1, 2, 3, 5, kReadBufferSize), ::testing::Range<std::size_t>(0, cases().size())),
    [](const auto& info) {
        // Names join the case name and the buffer size, for example "CrLf_buffer3", so a failure
        // shows both without looking up an index.
        return std::string(cases()[std::get<1>(info.param)].name) + "_buffer" + std::to_string(std::get<0>(info.param));
    });

// For "ab,c\r\nd": "ab" and its comma take bytes 1 to 3, giving 4; "c" and CR LF take bytes 4 to
// 6, giving 7; "d" ends the 7-byte file, giving 8. A buffer of 2 means the comma is found only
// after a refill.
TEST(ItemReader, PositionIsOneBasedOffsetAfterEachItem)
{
    TempDir dir;
    const std::string path = dir.write("list.txt", "ab,c\r\nd");
    InputFile file(path);
    ItemReader reader(file, 2);
    std::string_view item;
    std::vector<std::int64_t> positions;
    while (reader.next(item))
        positions.push_back(reader.position());
    EXPECT_EQ(positions, (std::vector<std::int64_t> { 4, 7, 8 }));
}

// The item is 100000 bytes and the buffer 16. next() must still return it as one view, so the
// buffer has to grow to hold it rather than hand out pieces.
TEST(ItemReader, LongItemGrowsBufferInsteadOfSplitting)
{
    TempDir dir;
    const std::string longItem(100000, 'x');
    const std::string path = dir.write("list.txt", longItem + "\r\nb");
    InputFile file(path);
    ItemReader reader(file, 16);
    std::string_view item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item, longItem);
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item, "b");
}

// Unlike the readers, readWholeFile keeps the byte-order mark, the NUL and the lone CR. The
// explicit length of 8 keeps the bytes from the NUL onward, which a plain literal constructor
// would drop.
TEST(WholeFileReading, KeepsEveryByteIncludingByteOrderMark)
{
    TempDir dir;
    const std::string bytes = std::string("\xEF\xBB\xBF"
                                          "a\r\n\0b\r",
        8);
    EXPECT_EQ(readWholeFile(dir.write("f", bytes)), bytes);
}

// Opening a missing file and opening a directory must both throw IoError. The error keeps the path
// as given, and the message contains that path followed by ": ". ADD_FAILURE fires only if the
// constructor returns normally.
TEST(InputFile, MissingFileAndDirectoryFailWithThePath)
{
    TempDir dir;
    for (const std::string& path : { dir.file("missing.txt"), dir.path() }) {
        try {
            InputFile file(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const IoError& failure) {
            EXPECT_EQ(failure.error().path, path);
            EXPECT_NE(failure.error().message().find(path + ": "), std::string::npos);
        }
    }
}

// Whether the item that ends at 0-based offset end, after the one that ended at previous, stands alone on its line:
// unquoted (its first byte after blanks is no double quote), no comma consumed before or after it.
bool modelWholeLine(std::string_view bytes, std::size_t previous, std::size_t end)
{
    // The span covers the item and the separator that ended it, so a trailing comma shows as
    // span.back(). For "ab,c\r\nd" the ends are 3, 6 and 7: "ab," has a comma after it and "c\r\n"
    // has a comma before it, so only "d" is whole.
    const std::string_view span = bytes.substr(previous, end - previous);
    // An empty or all-blank span counts as unquoted.
    const auto first = span.find_first_not_of(" \t");
    const bool quoted = first != std::string_view::npos && span[first] == '"';
    const bool commaBefore = previous > 0 && bytes[previous - 1] == ',';
    const bool commaAfter = !span.empty() && span.back() == ',';
    return !quoted && !commaBefore && !commaAfter;
}

// What the reader gives, item after item, against the byte-by-byte model: text, position and whether the item
// was its line's only one. With copyThrough, runs of plain CR LF lines are taken with plainLines() (at most
// `most` at a time) and checked against the model's items they stand for.
void expectModelItems(const std::string& path, const std::string& bytes, std::size_t bufferSize, bool copyThrough,
    const std::string& where)
{
    // The model is built byte by byte; each entry gives an item's text and the 1-based position
    // after it.
    const auto model = quillmark::model::modelItems(bytes);
    InputFile file(path);
    ItemReader reader(file, bufferSize);
    // rfind(…, 0) == 0 tests for a prefix. A leading mark is skipped, so the first item's span
    // starts at byte 3.
    const std::size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::size_t index = 0;
    // most cycles 1, 2, 3, 4, 5, 1 through most % 5 + 1, so runs of every length up to five are
    // asked for.
    std::size_t most = 1;
    std::string_view item;
    for (;;) {
        std::size_t lines = 0;
        // plainLines() is tried first on every turn and next() only when it takes nothing. A run
        // holds only CR LF lines, so it must equal the model's items, each followed by CR LF.
        if (copyThrough && (lines = reader.plainLines(item, most)) > 0) {
            most = most % 5 + 1;
            std::string expected;
            // The index + i bound keeps the concatenation inside the model, so an over-long run
            // fails on the ASSERT_LE below instead of reading past the end.
            for (std::size_t i = 0; i < lines && index + i < model.size(); ++i)
                expected += model[index + i].text + "\r\n";
            ASSERT_LE(index + lines, model.size()) << where;
            ASSERT_EQ(item, expected) << where << " run at item " << index;
            index += lines;
            // After a run, the position must be the one the model gives after the run's last item.
            ASSERT_EQ(reader.position(), model[index - 1].position) << where << " run at item " << index;
            continue;
        }
        if (!reader.next(item))
            break;
        ASSERT_LT(index, model.size()) << where;
        ASSERT_EQ(item, model[index].text) << where << " item " << index;
        ASSERT_EQ(reader.position(), model[index].position) << where << " item " << index;
        // previous is the 0-based offset where this item's bytes begin: the end of the item before
        // it, or start for the first item.
        const auto previous = index == 0 ? start : static_cast<std::size_t>(model[index - 1].position - 1);
        EXPECT_EQ(
            reader.wholeLine(), modelWholeLine(bytes, previous, static_cast<std::size_t>(model[index].position - 1)))
            << where << " item " << index;
        ++index;
    }
    // Every model item must have been consumed, so an item missing at the end also fails.
    EXPECT_EQ(index, model.size()) << where;
}

std::string repeated(std::size_t n, char c = 'a')
{
    return std::string(n, c);
}

// The places where the 64-byte scanning has edges: a line end, quote, comma or blank on either side of a block
// edge, a line longer than the buffer, a read buffer that ends inside CR LF. Each is read at every level with
// buffers that cut it at and around those places, and with and without taking plain lines as runs.
TEST(ItemReaderBlocks, EdgesMatchTheModelAtEveryLevel)
{
    // Sizes are chosen so the byte under test lands on offset 63 or 64, the last byte of one
    // 64-byte block or the first of the next. For example, 63 'a's then CR LF puts CR at 63 and LF
    // at 64.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "CrLfAcrossBlockEdge", repeated(63) + "\r\nb\r\n" },
        { "CrLfAfterBlockEdge", repeated(64) + "\r\nb\r\n" },
        { "LoneCrAtByte63", repeated(63) + "\rb\r\n" },
        { "LoneLfAtByte64", repeated(64) + "\nb" },
        { "QuoteAtByte63", repeated(61) + "\r\n\"x,y\"z,w\r\n" },
        { "QuoteAtByte64", repeated(62) + "\r\n\"x,y\"\r\n" },
        { "CommaAtByte63", repeated(63) + ",b\r\n" },
        { "CommaAtByte64", repeated(64) + ",b\r\n" },
        { "BlankAtByte63", repeated(63) + " ,  b \r\n" },
        { "BlankAtByte64", repeated(64) + "\t\r\n" },
        { "QuoteInsideItemAtEdge", repeated(63) + "\"b,c\r\n" },
        { "UnclosedQuoteAcrossBlocks", "\"" + repeated(100) + ",b\r\nc\r\n" },
        { "LongLines", repeated(200) + "\r\n" + repeated(130, 'b') + "\r\n" + repeated(150, 'c') },
        { "EmptyLinesAcrossEdges", repeated(62) + "\r\n\r\n\r\n\r\n" + repeated(60) + "\r\n" },
        { "ByteOrderMarkThenPlainLines", "\xEF\xBB\xBF" + repeated(60) + "\r\nb\r\n" },
    };
    TempDir dir;
    for (const auto& [name, bytes] : cases) {
        const std::string path = dir.write(name, bytes);
        // Every level byteClassLevels() gives is run in turn under a ByteClassLevelScope, and all
        // of them must give the model's items.
        for (const auto level : byteClassLevels()) {
            ByteClassLevelScope scope(level);
            // Sizes 63 to 66 cut around the block edge, 1 to 3 split every line end and quote, and
            // 4096 holds each case whole.
            for (const std::size_t bufferSize : { 1, 2, 3, 63, 64, 65, 66, 100, 4096 }) {
                for (const bool copyThrough : { false, true }) {
                    const std::string where = std::string(name) + " " + levelName(level) + " buffer "
                        + std::to_string(bufferSize) + (copyThrough ? " runs" : "");
                    expectModelItems(path, bytes, bufferSize, copyThrough, where);
                }
            }
        }
    }
}

// Random lists, read with and without runs of plain lines, at every level and a spread of buffer sizes.
TEST(ItemReaderBlocks, RandomListsMatchTheModel)
{
    // The fixed seed makes every run build the same 60 lists, so a failing round can be repeated.
    std::mt19937 random(2026);
    TempDir dir;
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = quillmark::test::randomList(random, 1 + random() % 80);
        const std::string path = dir.write("list" + std::to_string(round), bytes);
        // The buffer size cycles through seven sizes with the round number.
        const std::size_t bufferSize = std::vector<std::size_t> { 1, 7, 63, 64, 65, 129, 1000 }[round % 7];
        for (const auto level : byteClassLevels()) {
            ByteClassLevelScope scope(level);
            for (const bool copyThrough : { false, true })
                expectModelItems(path, bytes, bufferSize, copyThrough,
                    "round " + std::to_string(round) + " " + levelName(level) + (copyThrough ? " runs" : ""));
        }
    }
}

// What plainLines() takes as a run: only whole lines ended by CR LF, free of commas, quotes and blanks, all in
// the bytes already read, and no more than asked for.
TEST(ItemReaderBlocks, PlainLinesTakesOnlyPlainCrLfLines)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        std::size_t most;
        std::string run;
    } table[] = {
        { "PlainLines", "a@x\r\nb@y\r\n", 10, "a@x\r\nb@y\r\n" },
        { "EmptyLinesToo", "\r\n\r\nx", 10, "\r\n\r\n" },
        { "AtMostMost", "a\r\nb\r\nc\r\n", 2, "a\r\nb\r\n" },
        { "StopsBeforeLoneLf", "a\r\nb\nc\r\n", 10, "a\r\n" },
        { "StopsBeforeLoneCr", "a\r\nb\rc\r\n", 10, "a\r\n" },
        { "StopsBeforeComma", "a\r\nb,c\r\n", 10, "a\r\n" },
        { "StopsBeforeBlank", "a\r\nb \r\n", 10, "a\r\n" },
        { "StopsBeforeLeadingBlank", "a\r\n b\r\n", 10, "a\r\n" },
        { "StopsBeforeQuote", "a\r\n\"b\"\r\n", 10, "a\r\n" },
        { "StopsBeforeLastLineWithoutEnd", "a\r\nb", 10, "a\r\n" },
        { "NothingWhenFirstIsNotPlain", "a\nb\r\n", 10, "" },
    };
    TempDir dir;
    for (const auto& row : table) {
        InputFile file(dir.write(row.name, row.bytes));
        ItemReader reader(file, 4096);
        // plainLines() takes only bytes already read, so without this first fill it would find
        // nothing to take in any row.
        ASSERT_FALSE(reader.atEnd()) << row.name; // reads the whole file into the buffer
        std::string_view run;
        const std::size_t lines = reader.plainLines(run, row.most);
        // When no lines are taken the view is compared as empty, whatever it holds.
        EXPECT_EQ(lines == 0 ? std::string_view() : run, row.run) << row.name;
        // Each plain line ends in CR LF, so the expected count is the number of LF bytes in the
        // expected run.
        EXPECT_EQ(lines, static_cast<std::size_t>(std::count(row.run.begin(), row.run.end(), '\n'))) << row.name;
    }
}

} // namespace
