// SPDX-License-Identifier: MIT
#include "core/address.h"
#include "core/statistics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// One item of each kind the address check refuses, each on a line of its own.
const std::string kInvalidItems = "no-at-sign\r\n"
                                  "@example.com\r\n"
                                  "x@\r\n"
                                  ".dot@example.com\r\n"
                                  "a..b@example.com\r\n"
                                  "a@b@example.com\r\n"
                                  "x@-bad.com\r\n"
                                  "x@bad-.com\r\n"
                                  "x@exa_mple.com\r\n"
                                  "x@example..com\r\n"
                                  "x@[1.2.3]\r\n"
                                  "x@[IPv6:1::2::3]\r\n"
    + std::string(65, 'l') + "@example.com\r\n" + "x@" + std::string(64, 'd') + ".com\r\n" + "x@" + std::string(63, 'd')
    + "." + std::string(63, 'd') + "." + std::string(63, 'd') + "." + std::string(63, 'd') + "\r\n";

// Mixed case, quoted items (with text after the closing quote), a line of several items, a comma line, blank
// lines and blanks around items, a domain literal and a name beyond ASCII.
const std::string kValidItems = "Anna@Example.COM\r\n"
                                "anna@example.com, bob@example.com,\"carl@Mail.org\"\r\n"
                                "\r\n"
                                "  \"ANNA@EXAMPLE.com\" trailing words\n"
                                ",\r\n"
                                "dora@[192.168.0.1]\r"
                                "\t erik@b\xC3\xBC"
                                "cher.de  \r\n"
                                "carl@MAIL.ORG";

TEST(Statistics, EachFigureOverMixedCaseQuotesCommasBlanksAndEveryInvalidKind)
{
    TempDir dir;
    const std::string input = dir.write("list.txt", kValidItems + "\r\n" + kInvalidItems);
    const StatisticsResult result = runStatistics({ { input } });
    ASSERT_FALSE(result.error) << result.error->message();
    // Valid: Anna, anna, bob, carl, ANNA, dora, erik, carl. Empty: the blank line, the two of the comma line.
    EXPECT_EQ(result.validAddresses, 8);
    EXPECT_EQ(result.emptyItems, 3);
    EXPECT_EQ(result.invalidItems, 15);
    EXPECT_EQ(result.items, 26);
    EXPECT_EQ(result.distinctAddresses, 5);
    EXPECT_EQ(result.duplicates(), 3);
    const std::vector<DomainCount> domains { { "example.com", 4 }, { "mail.org", 2 }, { "[192.168.0.1]", 1 },
        { "b\xC3\xBC"
          "cher.de",
            1 } };
    EXPECT_EQ(result.domains, domains);
}

TEST(Statistics, EveryInvalidKindIsRefusedByTheCheckItself)
{
    // The table above stands for the check's refusals only if each of its lines is one.
    std::size_t start = 0;
    while (start < kInvalidItems.size()) {
        const std::size_t end = kInvalidItems.find("\r\n", start);
        const std::string item = kInvalidItems.substr(start, end - start);
        EXPECT_FALSE(isValidAddress(item)) << item;
        start = end + 2;
    }
}

TEST(Statistics, OutputsHoldTheReportAndTheItemsAsTheyStoodWithCrLf)
{
    TempDir dir;
    const std::string first = dir.write("first.txt", kValidItems);
    const std::string second = dir.write("second.txt", "x@\nZed@Example.com,bad item\n");
    StatisticsParams params { { first, second, first }, dir.file("report.txt"), dir.file("valid.txt"),
        dir.file("invalid.txt") };
    const StatisticsResult result = runStatistics(params);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(readFile(params.validPath),
        "Anna@Example.COM\r\nanna@example.com\r\nbob@example.com\r\ncarl@Mail.org\r\nANNA@EXAMPLE.com\r\n"
        "dora@[192.168.0.1]\r\nerik@b\xC3\xBC"
        "cher.de\r\ncarl@MAIL.ORG\r\n"
        "Zed@Example.com\r\n"
        "Anna@Example.COM\r\nanna@example.com\r\nbob@example.com\r\ncarl@Mail.org\r\nANNA@EXAMPLE.com\r\n"
        "dora@[192.168.0.1]\r\nerik@b\xC3\xBC"
        "cher.de\r\ncarl@MAIL.ORG\r\n");
    EXPECT_EQ(readFile(params.invalidPath), "x@\r\nbad item\r\n");
    // 17 valid: example.com 9 (52.94 %), mail.org 4 (23.53 %), the two others 2 each (11.76 %).
    EXPECT_EQ(readFile(params.reportPath),
        "Items\t25\r\nEmpty items\t6\r\nValid addresses\t17\r\nInvalid items\t2\r\nDistinct addresses\t6\r\n"
        "Duplicates\t11\r\nDomains\t4\r\n\r\nCount\tShare\tDomain\r\n"
        "9\t52.94%\texample.com\r\n4\t23.53%\tmail.org\r\n2\t11.76%\t[192.168.0.1]\r\n"
        "2\t11.76%\tb\xC3\xBC"
        "cher.de\r\n");
}

TEST(Statistics, EmptyListsGiveZerosAndEmptyOutputs)
{
    TempDir dir;
    const std::string empty = dir.write("empty.txt", "");
    StatisticsParams params { { empty }, dir.file("report.txt"), dir.file("valid.txt"), dir.file("invalid.txt") };
    const StatisticsResult result = runStatistics(params);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.items, 0);
    EXPECT_TRUE(result.domains.empty());
    EXPECT_EQ(readFile(params.validPath), "");
    EXPECT_EQ(readFile(params.invalidPath), "");
    EXPECT_EQ(readFile(params.reportPath),
        "Items\t0\r\nEmpty items\t0\r\nValid addresses\t0\r\nInvalid items\t0\r\nDistinct addresses\t0\r\n"
        "Duplicates\t0\r\nDomains\t0\r\n\r\nCount\tShare\tDomain\r\n");
}

TEST(Statistics, DomainsTieByNameAndSharesRoundHalfUp)
{
    TempDir dir;
    // b.org and a.org tie at 2 and come by name; 1 of 8 is 12.5 %, 2 of 3 is 66.666...
    const std::string input = dir.write("list.txt",
        "x@b.org\ny@B.org\nx@c.org\nx@a.org\ny@a.org\nz@c.org\nq@d.org\n"
        "r@e.org\n");
    const StatisticsResult result = runStatistics({ { input } });
    ASSERT_FALSE(result.error) << result.error->message();
    const std::vector<DomainCount> domains { { "a.org", 2 }, { "b.org", 2 }, { "c.org", 2 }, { "d.org", 1 },
        { "e.org", 1 } };
    EXPECT_EQ(result.domains, domains);
    EXPECT_EQ(result.distinctAddresses, 8);

    const struct
    {
        std::int64_t count, valid;
        const char* share;
    } shares[] = { { 1, 8, "12.50" }, { 2, 3, "66.67" }, { 1, 3, "33.33" }, { 1, 1, "100.00" }, { 0, 5, "0.00" },
        { 1, 20000, "0.01" }, { 1, 20001, "0.00" }, { 3, 0, "0.00" }, { 1, 200, "0.50" } };
    for (const auto& row : shares)
        EXPECT_EQ(shareText(row.count, row.valid), row.share) << row.count << " of " << row.valid;
}

// Domains are found by their length and first sixteen bytes: thousands of longer ones that share both, in probe
// chains that meet, are still told apart by the rest of their text, in either way of reading; one in other letter
// case is the same domain.
TEST(Statistics, DomainsThatShareTheirFirstSixteenBytesAreToldApart)
{
    TempDir dir;
    std::string list;
    for (int i = 1000; i < 4000; ++i)
        list += "a@shared-sixteen" + std::to_string(i) + ".net\r\n";
    list += "b@SHARED-SIXTEEN1234.NET\r\nc@sixteen-bytes.ab\r\nd@Sixteen-Bytes.AB\r\n";
    const std::string input = dir.write("list.txt", list);
    for (const bool inOrder : { false, true }) {
        StatisticsParams params { { input } };
        if (inOrder)
            params.invalidPath = dir.file("invalid.txt");
        const StatisticsResult result = runStatistics(params);
        ASSERT_FALSE(result.error) << result.error->message();
        ASSERT_EQ(result.domains.size(), 3001U) << (inOrder ? "in order" : "in blocks");
        EXPECT_EQ(result.domains[0], (DomainCount { "shared-sixteen1234.net", 2 }));
        EXPECT_EQ(result.domains[1], (DomainCount { "sixteen-bytes.ab", 2 }));
        EXPECT_EQ(result.domains[2], (DomainCount { "shared-sixteen1000.net", 1 }));
    }
}

TEST(Statistics, DistinctCountHoldsOverATableThatGrowsManyTimes)
{
    TempDir dir;
    std::string list;
    for (int i = 0; i < 30000; ++i)
        list += "user" + std::to_string(i) + "@host" + std::to_string(i % 7) + ".net\n";
    for (int i = 0; i < 30000; i += 3)
        list += "USER" + std::to_string(i) + "@HOST" + std::to_string(i % 7) + ".NET\n";
    const StatisticsResult result = runStatistics({ { dir.write("list.txt", list) } });
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.validAddresses, 40000);
    EXPECT_EQ(result.distinctAddresses, 30000);
    EXPECT_EQ(result.duplicates(), 10000);
    ASSERT_EQ(result.domains.size(), 7U);
    EXPECT_EQ(result.domains[0], (DomainCount { "host0.net", 5715 }));
}

// Without item outputs the lists are cut into blocks at line ends and counted on two threads; with them they are
// read item by item in order. Both must give the same figures and domains whatever the block size: items and
// quoted items across a block's size, CR LF and lone CR at the cut, a byte-order mark only at a list's start (and
// the same bytes at a later line's start kept), a last line with no line end and a list of one long line.
TEST(Statistics, BlocksOfEverySizeAgreeWithTheReadingInOrder)
{
    TempDir dir;
    const std::string first = dir.write("first.txt",
        "\xEF\xBB\xBF"
        "Anna@Example.COM\r\n"
        "  \"bob@Example.com\" after, x@y.org ,\r"
        "carl@mail.ORG\r\r\n"
        "\xEF\xBB\xBF"
        "dora@example.com\n"
        "\"open quote@x.org\r\n"
        "a@b.c,,\t,\"q\"\n"
        "erik@MAIL.org,anna@example.com");
    // No LF at all: lone CRs only, then a line longer than most blocks with no line end.
    const std::string second = dir.write("second.txt",
        "fred@example.com\rgreta@example.com\r\rdora@example.com\r" + std::string(40, 'h') + "@example.com, \""
            + std::string(30, 'i') + "@mail.org\"");
    const std::string third = dir.write("third.txt", "\xEF\xBB\xBF");
    const std::vector<std::string> inputs { first, second, third, first };
    StatisticsParams inOrder { inputs, "", "", dir.file("invalid.txt") };
    const StatisticsResult expected = runStatistics(inOrder);
    ASSERT_FALSE(expected.error) << expected.error->message();
    // The two lists of items: 14 and 6, 8 and 5 valid; the mark's bytes before dora make an address of its own.
    ASSERT_EQ(expected.items, 34);
    ASSERT_EQ(expected.validAddresses, 21);
    ASSERT_EQ(expected.distinctAddresses, 12);
    for (std::size_t blockSize : { 1, 2, 3, 5, 7, 16, 17, 19, 31, 64, 1 << 20 }) {
        StatisticsParams params { inputs };
        params.readBufferSize = blockSize;
        const StatisticsResult result = runStatistics(params);
        ASSERT_FALSE(result.error) << result.error->message();
        EXPECT_EQ(result.items, expected.items) << blockSize;
        EXPECT_EQ(result.emptyItems, expected.emptyItems) << blockSize;
        EXPECT_EQ(result.validAddresses, expected.validAddresses) << blockSize;
        EXPECT_EQ(result.invalidItems, expected.invalidItems) << blockSize;
        EXPECT_EQ(result.distinctAddresses, expected.distinctAddresses) << blockSize;
        EXPECT_EQ(result.domains, expected.domains) << blockSize;
    }
}

// Many blocks over both threads, in letter cases that differ by thread and block: every hash and domain of both
// threads gets into the totals, and an address counts once whichever thread saw it.
TEST(Statistics, ManyBlocksOnTwoThreadsCountEveryAddressOnce)
{
    TempDir dir;
    std::string list;
    for (int i = 0; i < 50000; ++i) {
        const int n = i % 20000;
        list += (i % 2 == 0 ? "user" : "USER") + std::to_string(n) + "@Host" + std::to_string(n % 13) + ".net\r\n";
    }
    StatisticsParams params { { dir.write("list.txt", list) } };
    params.readBufferSize = 4096;
    const StatisticsResult result = runStatistics(params);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.items, 50000);
    EXPECT_EQ(result.validAddresses, 50000);
    EXPECT_EQ(result.distinctAddresses, 20000);
    ASSERT_EQ(result.domains.size(), 13U);
    EXPECT_EQ(result.domains[0], (DomainCount { "host0.net", 3848 }));
}

// A run in blocks, its other thread busy, ends on a stop asked for at its first progress report and on a failure
// to open a list: the error comes back and the report is not written.
TEST(Statistics, BlocksEndOnAStopOrAFailure)
{
    class StopAtFirstCount : public ProgressSink
    {
    public:
        void count(std::int64_t) override { source.request_stop(); }
        std::stop_source source;
    };
    TempDir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "user" + std::to_string(i) + "@example.com\r\n";
    const std::string list = dir.write("list.txt", text);
    StatisticsParams params { { list, list }, dir.file("report.txt") };
    params.readBufferSize = 512;

    StopAtFirstCount stopper;
    const StatisticsResult stopped = runStatistics(params, RunContext(stopper, stopper.source.get_token()));
    ASSERT_TRUE(stopped.error);
    EXPECT_EQ(stopped.error->code, make_error_code(ToolError::stopped));
    EXPECT_FALSE(std::filesystem::exists(params.reportPath));

    // A folder is no list: opening it fails, at the first block or after many.
    for (const auto& inputs :
        { std::vector<std::string> { dir.path() }, std::vector<std::string> { list, dir.path() } }) {
        params.inputs = inputs;
        const StatisticsResult failed = runStatistics(params);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->path, dir.path());
        EXPECT_FALSE(std::filesystem::exists(params.reportPath));
    }
}

TEST(Statistics, ChecksInOrder)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a@b.c\n");
    const auto exists = [](const std::string& path) { return path.find("missing") == std::string::npos; };
    const struct
    {
        StatisticsParams params;
        const char* text; // nullptr: no failure
    } rows[] = {
        { {}, "Please add the lists you want to count." },
        { { { list, dir.file("missing.txt") } }, nullptr },
        { { { list }, list }, "same" },
        { { { list }, "", "", list }, "same" },
        { { { list }, dir.file("r.txt"), dir.file("r.txt") }, "The report and the lists need a file each: \r" },
        { { { list }, "", dir.file("v.txt"), dir.file("v.txt") }, "The report and the lists need a file each: \r" },
        { { { list }, dir.file("r.txt"), dir.file("v.txt"), dir.file("i.txt") }, nullptr },
        { { { list } }, nullptr },
    };
    // The missing file is the one failure of the second row.
    const auto missing = checkStatistics(rows[1].params, exists);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->text, "Invalid path or file name for: \r" + dir.file("missing.txt"));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (i == 1)
            continue;
        const auto failure = checkStatistics(rows[i].params, exists);
        if (!rows[i].text) {
            EXPECT_FALSE(failure) << "row " << i << ": " << failure->text;
            continue;
        }
        ASSERT_TRUE(failure) << "row " << i;
        EXPECT_EQ(failure->title, kStatisticsTitle);
        if (std::string(rows[i].text) != "same")
            EXPECT_EQ(failure->text.substr(0, std::string(rows[i].text).size()), rows[i].text) << "row " << i;
        else
            EXPECT_EQ(failure->text, sameFileFailure(list, kStatisticsTitle).text) << "row " << i;
    }
}

} // namespace
