// SPDX-License-Identifier: MIT
#include "core/scan_bracket.h"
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

TEST(BracketScan, PiecesWithTheirBrackets)
{
    // Each piece runs from '<' to the first '>' after it, or to the line end, and is written as
    // its own CRLF line. An unclosed piece is still written but not counted, so several cases give
    // explicit counts that differ from their line counts.
    const std::vector<ScanCase> table = {
        { "three on one line", "<a@x>, <b@y> and <c@z>\r\n", "<a@x>\r\n<b@y>\r\n<c@z>\r\n", 3 },
        { "display name dropped", "From: \"Smith, J\" <j@x.org>\r\n", "<j@x.org>\r\n", 1 },
        { "no opening bracket", "a > b\r\nplain\r\n", "", 0 },
        { "closing bracket first", "> quoted <q@x> reply\r\n", "<q@x>\r\n", 1 },
        { "unclosed bracket written, not counted", "<a@x> then <b@y and more\r\nnext <d>\r\n",
            "<a@x>\r\n<b@y and more\r\n<d>\r\n", 2 },
        { "an inner opening bracket belongs to the piece", "<b@y <c@z>\r\n", "<b@y <c@z>\r\n", 1 },
        { "unclosed at the end of the line", "x <open\r\n<y>", "<open\r\n<y>\r\n", 1 },
        { "empty brackets", "<>\r\n", "<>\r\n", 1 },
        { "nested pairs", "<<inner>>\r\n", "<<inner>\r\n", 1 },
        { "pieces are not trimmed, case kept", "< A@X >\r\n", "< A@X >\r\n", 1 },
        { "commas and quotes are ordinary", "<\"a,b\">\r\n", "<\"a,b\">\r\n", 1 },
        { "lone CR and LF end lines", "<a\r<b>\n<c", "<a\r\n<b>\r\n<c\r\n", 1 },
        { "empty input", "", "", 0 },
    };
    // The false selects the designed mode. expectScanCases repeats every case at buffer sizes 1,
    // 2, 3 and kReadBufferSize, so CR LF pairs and pieces are split across reads.
    expectScanCases(runBracketScan, table, false);
}

TEST(BracketScan, PercentOncePerLineEachFiveHundredBytesCatchingUp)
{
    TempDir dir;
    // A first line of 1298 + 2 bytes jumps over two marks; the following short lines catch up one by one.
    const std::string longLine = std::string(1298, 'x');
    // The input is 1300 + 5 × 3 = 1315 bytes.
    const std::string input = longLine + "\r\na\r\nb\r\nc\r\nd\r\n";
    ScanParams params { dir.write("in.txt", input), dir.file("out.txt") };
    PercentRecorder recorder;
    // The recorder is handed over as the run context, so every percentage the scan reports lands
    // in recorder.percents.
    ASSERT_FALSE(runBracketScan(params, recorder).error);
    const double length = static_cast<double>(input.size());
    // Positions after the lines: 1301, 1304, 1307, 1310, 1313. Marks: 0, 500, 1000, 1500.
    const std::vector<double> expected { 1301 / length * 100, 1304 / length * 100, 1307 / length * 100 };
    // Asserted rather than expected, so the loop below never indexes past the recorded values.
    ASSERT_EQ(recorder.percents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(recorder.percents[i], expected[i]) << i;
}

TEST(BracketScan, AddressesOnlyTheValidAddressesOfThePieces)
{
    // The counts are left at -1, so each case expects one find per written line. Unlike the
    // designed mode, the unclosed piece here is read and counted.
    const std::vector<ScanCase> table = {
        { "three on one line", "<a@x.example>, <b@y.example> and <c@z.example>\r\n",
            "a@x.example\r\nb@y.example\r\nc@z.example\r\n" },
        { "display name outside, case kept", "From: \"Smith, J\" <J@X.example>\r\n", "J@X.example\r\n" },
        { "blanks, comments and a route inside", "< a@x.example >, <(c) b@y.example>, <@relay.example:c@z.example>\r\n",
            "a@x.example\r\nb@y.example\r\nc@z.example\r\n" },
        { "URLs, version constraints, placeholders",
            "<https://x.example/>, libc6 (<= 13.2.0-3), <name>, <>, <you@>\r\n", "" },
        { "name at domain", "<bo at example dot org>\r\n", "" },
        { "unclosed piece read and counted", "x <b@y.example\r\n", "b@y.example\r\n" },
        { "an inner opening bracket", "<<inner@x.example>>\r\n", "inner@x.example\r\n" },
        { "empty input", "", "" },
    };
    // The true switches to the Addresses only mode, which writes the bare address of each valid
    // piece without its brackets.
    expectScanCases(runBracketScan, table, true);
}

} // namespace
