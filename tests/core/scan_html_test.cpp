// SPDX-License-Identifier: MIT
#include "core/scan_html.h"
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

// The value after mailto runs to a '>', a double quote, a comma or the item's end; it is trimmed
// and only ASCII letters are lowered, and a mailto with nothing after it still writes an empty
// line.
TEST(HtmlScan, MailtoAddressesInLowerCase)
{
    // When a line has no closing mark, the first value takes the rest of the item, the later
    // mailto included, and the second mailto is then found again on its own, which gives two
    // values.
    const std::vector<ScanCase> table = {
        { "double-quoted href", "<a href=\"mailto:Alice@Example.COM\">Alice</a>\r\n", "alice@example.com\r\n", 1 },
        { "single-quoted href keeps the apostrophe", "<a href='MAILTO:bob@x.org'>Bob</a>\r\n", "bob@x.org'\r\n", 1 },
        { "subject stays, lower-cased", "<a href=\"mailto:c@x.org?Subject=Hello There\">c</a>\r\n",
            "c@x.org?subject=hello there\r\n", 1 },
        { "two links on one line in order", "<a href=\"mailto:a@x\">A</a> <a href=\"Mailto:b@y\">B</a>\r\n",
            "a@x\r\nb@y\r\n", 2 },
        { "mailto at the end of a line", "write to mailto:\r\n", "\r\n", 1 },
        { "a comma cuts the link", "<a href=\"mailto:a@x,b@y\">both</a>\r\n", "a@x\r\n", 1 },
        { "no closing bracket or quote: the rest of the item", "mailto:  A@X  and more\r\n", "a@x  and more\r\n", 1 },
        { "no closing bracket, second mailto in the rest", "mailto:a@x mailto:B@Y\r\n", "a@x mailto:b@y\r\nb@y\r\n",
            2 },
        { "blanks inside stay, ends trimmed", "<a href=\"mailto: a@x \">\r\n", "a@x\r\n", 1 },
        { "only ASCII letters change case", "mailto:J\xC3\x96RG@X>\r\n", "j\xC3\x96rg@x\r\n", 1 },
        { "quoted item loses its quotes first", "\"mailto:a@x\"\r\n", "a@x\r\n", 1 },
        { "no link", "<p>contact us</p>\r\nmail to: a@x\r\n", "", 0 },
        { "empty input", "", "", 0 },
    };
    // false selects the full scan rather than addresses only, and page.html is the name the input
    // is written under.
    expectScanCases(runHtmlScan, table, false, "page.html");
}

// The two items end at bytes 5 and 13, counted from one, and each percent is taken at the byte
// after an item's end: 6 and 14 over the file's 13 bytes, so the last is about 107.7.
TEST(HtmlScan, PercentAfterEveryItem)
{
    TempDir dir;
    const std::string input = "<p>a, b</p>\r\n"; // 13 bytes, two items
    ScanParams params { dir.write("page.html", input), dir.file("out.txt") };
    PercentRecorder recorder;
    ASSERT_FALSE(runHtmlScan(params, recorder).error);
    ASSERT_EQ(recorder.percents.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder.percents[0], 6.0 / 13 * 100);
    EXPECT_DOUBLE_EQ(recorder.percents[1], 14.0 / 13 * 100);
}

// With addresses only on, each link is percent-decoded, its character references are resolved, its
// query is dropped and the address is checked; what passes is lowered, and commas no longer cut a
// line, so one line can give several addresses.
TEST(HtmlScan, AddressesOnlyDecodedCheckedLowerCase)
{
    const std::vector<ScanCase> table = {
        { "query dropped, lower case", "<a href=\"mailto:Help@Example.COM?Subject=Hi\">\r\n", "help@example.com\r\n" },
        { "character references", "<a href=\"mailto:barry&#37;&#52;&#48;debian&#46;org\">\r\n",
            "barry@debian.org\r\n" },
        { "several recipients; commas no longer cut the line",
            "<a href=\"mailto:a@x.example,B%40y.example\">, mailto:c@z.example\r\n",
            "a@x.example\r\nb@y.example\r\nc@z.example\r\n" },
        { "a blank ends the URL", "mailto:a@x.example and more\r\n", "a@x.example\r\n" },
        { "a quoted reply's link", "Dell [mailto:d@x.example]On Behalf Of l@y.example\r\n", "d@x.example\r\n" },
        { "quoted local part, lower-cased too", "mailto:%22A%20B%22@X.example\r\n", "\"a b\"@x.example\r\n" },
        { "what fails the check is skipped", "mailto:your-name-here mailto: <a href=\"mailto:a@x.example.\">\r\n", "" },
        { "a link per line end, lone CR and LF", "mailto:a@x.example\rMAILTO:b@x.example\nMailTo:c@x.example",
            "a@x.example\r\nb@x.example\r\nc@x.example\r\n" },
        { "empty input", "", "" },
    };
    expectScanCases(runHtmlScan, table, true, "page.html");
}

// Addresses-only mode reports once per line, so the line's two items give a single percent, taken
// at the byte after its CR LF.
TEST(HtmlScan, AddressesOnlyPercentAfterALineNotAnItem)
{
    TempDir dir;
    const std::string input = "<p>a, b</p>\r\n"; // 13 bytes, one line (two items)
    // The fields are given in order: input, output, read buffer size, then addressesOnly, which is
    // set to true.
    ScanParams params { dir.write("page.html", input), dir.file("out.txt"), kReadBufferSize, true };
    PercentRecorder recorder;
    ASSERT_FALSE(runHtmlScan(params, recorder).error);
    ASSERT_EQ(recorder.percents.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.percents[0], 14.0 / 13 * 100);
}

} // namespace
