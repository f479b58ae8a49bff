// SPDX-License-Identifier: MIT
#include "byte_levels.h"
#include "core/scan_count.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;
using quillmark::test::TempDir;

namespace {

// Keeps every value the run reports through count and percent, each in call order, so a test can
// compare the whole sequence at once.
struct Recorder : ProgressSink
{
    std::vector<std::int64_t> counts;
    std::vector<double> percents;
    void count(std::int64_t value) override { counts.push_back(value); }
    void percent(double value) override { percents.push_back(value); }
};

// A line end, a comma outside quotes and the end of a nonempty file each close an item, so an
// empty line or an empty field still counts: "a,,b" gives a, an empty item and b, three in all.
TEST(AddressCount, EveryItemCounts)
{
    struct Row
    {
        const char* name;
        std::string input;
        std::int64_t count;
    } table[] = {
        { "one per line", "a@x\r\nb@y\r\nc@z\r\n", 3 },
        { "three on one line", "a@x, b@y,c@z", 3 },
        { "empty line counts", "a@x\r\n\r\nb@y\r\n", 3 },
        { "two commas give three", "a,,b\r\n", 3 },
        { "quoted item with a comma is one", "\"a,b\"\r\n", 1 },
        { "empty file", "", 0 },
    };
    // Buffers of 1 and 3 bytes make a refill fall inside nearly every item, quote and CR LF, and
    // kReadBufferSize is the default, so the count must not depend on where a read ends.
    for (const std::size_t bufferSize : { std::size_t(1), std::size_t(3), kReadBufferSize }) {
        for (const auto& row : table) {
            TempDir dir;
            const auto result
                = runAddressCount({ .inputPath = dir.write("list.txt", row.input), .readBufferSize = bufferSize });
            ASSERT_FALSE(result.error) << row.name;
            EXPECT_EQ(result.count, row.count) << row.name << ", buffer " << bufferSize;
        }
    }
}

// 2500 items pass 1000 and 2000 but not 3000, so exactly two running counts are expected, and a
// count-only run reports no percent.
TEST(AddressCount, RunningCountEveryThousandNoPercent)
{
    TempDir dir;
    std::string list;
    for (int i = 0; i < 2500; ++i)
        list += "a@x\r\n";
    Recorder recorder;
    const auto result = runAddressCount({ dir.write("list.txt", list) }, recorder);
    EXPECT_EQ(result.count, 2500);
    EXPECT_EQ(recorder.counts, (std::vector<std::int64_t> { 1000, 2000 }));
    EXPECT_TRUE(recorder.percents.empty());
}

// The count is taken from the bytes 64 at a time, not from the items: it must still give the reader's number at
// every level, for the places where a block edge or a refill cuts a line end, a quoted item, a comma inside quotes
// or a byte-order mark, and for random lists.
TEST(AddressCount, SameAsTheItemsAtEveryLevel)
{
    // Each filler puts the next byte on a 64-byte block edge: a63 then CR LF puts CR at offset 63,
    // the last byte of the first block, and LF at 64; after a61 and CR LF, a quote lands at offset
    // 63; after a60, CR LF and two blanks, it lands at 64.
    const std::string a63(63, 'a');
    const std::string a61(61, 'a');
    const std::string a60(60, 'a');
    // 62 blanks put an opening quote at offset 62 and its inner comma at 64, just across the block
    // edge; 70 commas make a quoted stretch longer than a whole block.
    const std::string blanks62(62, ' ');
    const std::string commas70(70, ',');
    std::string quotedThenPlain;
    // 400 lines of 17 bytes, 6800 in all, each with a comma inside quotes, then 20000 plain lines
    // where every seventh ends in LF alone and holds one comma, so the quoted part ends inside the
    // first 8192-byte stretch and the stretches after it hold no quote.
    for (int line = 0; line < 400; ++line)
        quotedThenPlain += "\"ann,bob\"@x.org\r\n";
    for (int line = 0; line < 20000; ++line)
        quotedThenPlain += line % 7 == 0 ? "c,d\n" : "carl@y.org\r\n";
    quotedThenPlain += "a,  ";
    std::vector<std::pair<std::string, std::string>> lists = {
        { "CrLfAcrossBlockEdge", a63 + "\r\nb" },
        { "LoneCrAtBlockEnd", a63 + "\rb\r\n" },
        { "CrAtBlockEndThenLoneLf", a63 + "\r\n\nb" },
        { "QuoteAtByte63CommaInside", a61 + "\r\n\"x,y,z\",w\r\n" },
        { "QuoteAtByte64AfterBlanks", a60 + "\r\n  \"x,y\"\r\n" },
        { "QuotedCommasAcrossBlocks", "\"" + commas70 + "\"" + commas70 },
        { "UnclosedQuoteToLineEnd", "\"a,b\r\nc,d" },
        { "QuoteInsideUnquotedIsOrdinary", "a\"b,c\r\n" },
        { "TextAfterClosingQuoteWithQuote", "\"a\"b\"c,d\r\n" },
        { "BlanksOnlyAfterComma", "a,  \t" },
        { "BlanksThenQuoteAtBlockEdge", blanks62 + "\"a,b\"" },
        { "CommaAtEnd", "a," },
        { "ByteOrderMarkOnly", "\xEF\xBB\xBF" },
        { "ByteOrderMarkThenQuote", "\xEF\xBB\xBF\"a,b\"" },
        { "PartialByteOrderMark", "\xEF\xBB" },
        { "EmptyLines", "\r\n\r\n\n\r" },
        { "CrLfEndsTheSecondBlock", a63 + a63 + "\r\n" },
        { "CrEndsTheSecondBlockLfStartsTheThird", a63 + a63 + "a\r\nb" + a63 },
        { "BlanksAfterTheLastEndOfABlock", a63 + "\r\n" + a61 + "  \"a,b\"" },
        // Stretches of 8192 bytes without a quote are counted by a lighter pass than those with one.
        { "CrLfAcrossStretchEdge", std::string(8191, 'a') + "\r\nb" },
        { "QuoteStartsTheSecondStretch", std::string(8190, 'a') + "\r\n\"x,y\",z\r\n" },
        { "BlanksEndTheStretchQuoteStartsTheNext", std::string(8100, 'a') + "\r\n" + std::string(90, ' ') + "\"a,b\"" },
        { "NoSeparatorForStretches", std::string(20000, 'a') + ",b," + std::string(9000, ' ') },
        { "QuotedLinesThenPlainStretches", quotedThenPlain },
    };
    // A fixed seed keeps the 40 random lists the same on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round)
        lists.emplace_back("random" + std::to_string(round), quillmark::test::randomList(random, 1 + random() % 60));
    TempDir dir;
    for (const auto& [name, bytes] : lists) {
        const std::string path = dir.write(name, bytes);
        // The expected count is the number of items the model reader finds in the same bytes, not
        // a number written into the test.
        const auto want = static_cast<std::int64_t>(quillmark::model::modelItems(bytes).size());
        for (const auto level : byteClassLevels()) {
            ByteClassLevelScope scope(level);
            // Sizes 63, 64 and 65 put the read edge on and beside the block edge; 1, 2 and 3 put
            // it inside every construct.
            for (const std::size_t bufferSize : { 1, 2, 3, 63, 64, 65, 4096, 65536 }) {
                const auto result = runAddressCount({ .inputPath = path, .readBufferSize = bufferSize });
                ASSERT_FALSE(result.error) << name;
                EXPECT_EQ(result.count, want) << name << " " << levelName(level) << " buffer " << bufferSize;
            }
        }
    }
}

// Counting a block at a time still reports each multiple of 1000 once, in order, also when a block ends several
// items past it (short lines) and when the last item, without a line end, is the one that reaches it.
TEST(AddressCount, RunningCountsAtEachThousandWhateverTheBlocks)
{
    TempDir dir;
    std::string list;
    // The 1000 lines with i % 3 == 0 hold three items each (a, b and the empty one after the last
    // comma), the other 1999 are empty lines of one item, and the final z adds one more: 3000 +
    // 1999 + 1 = 5000.
    for (int i = 0; i < 2999; ++i)
        list += i % 3 == 0 ? "a,b,\r\n" : "\n";
    list += "z";
    const auto want = static_cast<std::int64_t>(quillmark::model::modelItems(list).size());
    ASSERT_EQ(want % 1000, 0);
    const std::string path = dir.write("list.txt", list);
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        Recorder recorder;
        const auto result = runAddressCount({ path }, recorder);
        EXPECT_EQ(result.count, want) << levelName(level);
        std::vector<std::int64_t> thousands;
        for (std::int64_t at = 1000; at <= want; at += 1000)
            thousands.push_back(at);
        EXPECT_EQ(recorder.counts, thousands) << levelName(level);
    }
}

} // namespace
