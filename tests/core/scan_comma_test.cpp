// SPDX-License-Identifier: MIT
#include "core/scan_comma.h"
#include "scan_cases.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmark::core;
using quillmark::test::expectScanCases;
using quillmark::test::PercentRecorder;
using quillmark::test::readFile;
using quillmark::test::ScanCase;
using quillmark::test::TempDir;

namespace {

TEST(CommaScan, TokensTrimmedOfSpaces)
{
    // Lines are split at commas and only spaces are trimmed. An empty token before a comma is
    // written as an empty line and counted. A blank rest after the last comma, and a blank line,
    // write nothing. That is why "a,   ," gives two lines.
    const std::vector<ScanCase> table = {
        { "each followed by comma and blank", "a@x, b@y, c@z, \r\n", "a@x\r\nb@y\r\nc@z\r\n", 3 },
        { "rest after the last comma", "a@x, b@y\r\n", "a@x\r\nb@y\r\n", 2 },
        { "a line without a comma is one token", "  a@x  \r\nb@y", "a@x\r\nb@y\r\n", 2 },
        { "two commas in a row", "a,,b\r\n", "a\r\n\r\nb\r\n", 3 },
        { "leading comma", ",a\r\n", "\r\na\r\n", 2 },
        { "blank pieces before a comma are empty lines", "a,   ,\r\n", "a\r\n\r\n", 2 },
        { "blank rest and empty lines write nothing", "a,  \r\n\r\n   \r\n", "a\r\n", 1 },
        { "tabs and quotes stay", "\ta@x ,\"b@y\"\t\r\n", "\ta@x\r\n\"b@y\"\t\r\n", 2 },
        { "case kept", "A@X,B@Y\r\n", "A@X\r\nB@Y\r\n", 2 },
        { "lone CR and LF end lines", "a,b\rc\nd", "a\r\nb\r\nc\r\nd\r\n", 4 },
        { "empty input", "", "", 0 },
    };
    // This is the designed mode at the same four buffer sizes as every other table.
    expectScanCases(runCommaScan, table, false);
}

TEST(CommaScan, PercentEveryThousandTokensAtThePositionAfterTheLine)
{
    TempDir dir;
    // 250 lines of ten tokens: the 1000th token ends line 100, the 2000th line 200.
    std::string line;
    // Each token "tN@x, " is 6 bytes, so a line is 60 + 2 = 62 bytes and the input is 250 × 62 =
    // 15500 bytes.
    for (int i = 0; i < 10; ++i)
        line += "t" + std::to_string(i) + "@x, ";
    line += "\r\n";
    std::string input;
    for (int i = 0; i < 250; ++i)
        input += line;
    ScanParams params { dir.write("in.txt", input), dir.file("out.txt") };
    PercentRecorder recorder;
    const auto result = runCommaScan(params, recorder);
    ASSERT_FALSE(result.error);
    // That is 250 lines × 10 tokens. The trailing ", " on each line leaves a blank rest, which
    // adds no token.
    EXPECT_EQ(result.count, 2500);
    const double length = static_cast<double>(input.size());
    // Only marks 1000 and 2000 are reached in 2500 tokens.
    ASSERT_EQ(recorder.percents.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder.percents[0], (100 * line.size() + 1) / length * 100);
    EXPECT_DOUBLE_EQ(recorder.percents[1], (200 * line.size() + 1) / length * 100);

    // Fewer than 1000 tokens never move the bar; the rest of a line counts towards the thousand.
    std::string few;
    // There are 999 one-token lines, one short of the first mark.
    for (int i = 0; i < 999; ++i)
        few += "a\r\n";
    params.inputPath = dir.write("few.txt", few);
    recorder.percents.clear();
    EXPECT_EQ(runCommaScan(params, recorder).count, 999);
    EXPECT_TRUE(recorder.percents.empty());
    std::string rest(999, ','); // (built in two steps: the sum draws a false -Warray-bounds from GCC 12)
    rest += "last";
    // The 999 commas close 999 empty tokens and "last" is the thousandth, all on one 1003-byte
    // line with no line end.
    params.inputPath = dir.write("rest.txt", rest);
    recorder.percents.clear();
    EXPECT_EQ(runCommaScan(params, recorder).count, 1000);
    ASSERT_EQ(recorder.percents.size(), 1u);
    // The position is again one past the line, 1004, which is beyond the 1003 bytes, so the
    // expected value is slightly over 100.
    EXPECT_DOUBLE_EQ(recorder.percents[0], 1004.0 / 1003.0 * 100);
}

TEST(CommaScan, AddressesOnlyEachLineAnAddressList)
{
    // In this mode each line is read as an address list. Empty pieces are skipped and quotes keep
    // a comma from cutting. A quoted field is taken apart, and pieces that hold no valid address
    // write nothing.
    const std::vector<ScanCase> table = {
        { "pieces between commas, empty ones skipped", "a@x.example, b@y.example,,c@z.example,\r\n",
            "a@x.example\r\nb@y.example\r\nc@z.example\r\n" },
        { "a comma inside quotes does not cut", "\"Smith, John\" <john@x.example>, d@x.example\r\n",
            "john@x.example\r\nd@x.example\r\n" },
        { "a quoted field holding an address", "\"Carol\",\"carol@x.example\"\r\n", "carol@x.example\r\n" },
        { "tabs and blanks around", "\tpadded@x.example  \r\n", "padded@x.example\r\n" },
        { "fields that are no address", "Name,Phone,Email\r\nJohn,555-1234,john@x.example\r\n", "john@x.example\r\n" },
        { "URLs and name at domain", "https://x.example/a,b\r\njohn at x dot example, john(at)x.example\r\n", "" },
        { "empty input", "", "" },
    };
    expectScanCases(runCommaScan, table, true);
}

TEST(CommaScan, AddressesOnlyPercentEveryThousandAddressesWritten)
{
    TempDir dir;
    std::string input;
    for (int i = 0; i < 1500; ++i)
        input += "junk, a@x.example\r\n"; // 19 bytes, one address
    ScanParams params { dir.write("in.txt", input), dir.file("out.txt"), kReadBufferSize, true };
    PercentRecorder recorder;
    const auto result = runCommaScan(params, recorder);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.count, 1500);
    // Only written addresses count towards the thousand. Of 1500 lines, only the 1000th line
    // triggers a report, at position 1000 × 19 + 1 out of 28500 bytes.
    ASSERT_EQ(recorder.percents.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.percents[0], (1000.0 * 19 + 1) / input.size() * 100);
}

} // namespace
