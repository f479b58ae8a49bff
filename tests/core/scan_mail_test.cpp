// SPDX-License-Identifier: MIT
#include "byte_levels.h"
#include "core/scan_mail.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// Records each percent, and a 1 for each filesOpened call, so a test sees whether and how often
// the open phase was reported.
struct Recorder : ProgressSink
{
    std::vector<double> percents;
    std::vector<int> phases;
    void percent(double value) override { percents.push_back(value); }
    void filesOpened() override { phases.push_back(1); }
};

// Buffers of 1, 2 and 3 bytes are shorter than either header name, so every name and colon is
// split across reads; kReadBufferSize is the default size.
const std::size_t kBufferSizes[] = { 1, 2, 3, kReadBufferSize };

// Without addresses only, the value is everything after the first colon as written, leading blank
// included, up to a comma or the item's end. The name may be in any case and indented by blanks or
// tabs, but it must start the item and be followed by a colon, which rules out the mailbox
// separator line and X-From.
TEST(MailScan, HeaderValuesAsTheyStand)
{
    struct Row
    {
        const char* name;
        std::string input;
        // These flags choose which of the two header names count; the lines of an unticked name
        // are skipped like any other header.
        bool takeFrom, takeReplyTo;
        std::string expected;
        std::int64_t count;
    } table[] = {
        { "display name and bracketed address kept, blank included", "From: Alice Smith <alice@x.org>\r\n", true, true,
            " Alice Smith <alice@x.org>\r\n", 1 },
        { "lower-case name, value keeps its case", "from:Bob@X.Org\r\n", true, true, "Bob@X.Org\r\n", 1 },
        { "two lines", "From: a@x\r\nSubject: hi\r\nFROM: b@y\r\n", true, true, " a@x\r\n b@y\r\n", 2 },
        { "Reply-To ticked", "From: a@x\r\nReply-To: r@x\r\n", true, true, " a@x\r\n r@x\r\n", 2 },
        { "Reply-To unticked", "From: a@x\r\nreply-to: r@x\r\n", true, false, " a@x\r\n", 1 },
        { "From unticked leaves From lines out", "From: a@x\r\nReply-To: r@x\r\n", false, true, " r@x\r\n", 1 },
        { "both unticked", "From: a@x\r\nReply-To: r@x\r\n", false, false, "", 0 },
        { "a comma cuts the value", "From: Smith, John <j@x>\r\n", true, true, " Smith\r\n", 1 },
        { "nothing after the colon", "From:\r\nFrom:   \r\n", true, true, "\r\n\r\n", 2 },
        { "not at the start of the line", "X-From: a@x\r\nsee From: b@y\r\n>From: c@z\r\n", true, true, "", 0 },
        { "mailbox separator line", "From alice@x.org Mon Jan  1 00:00:00 2001\r\n", true, true, "", 0 },
        { "short items", "From\r\nFro:\r\nReply-To\r\n", true, true, "", 0 },
        { "indented line taken", "   \tFrom: a@x\r\n", true, true, " a@x\r\n", 1 },
        { "quoted item", "\"From: a, b\"\r\n", true, true, " a, b\r\n", 1 },
        { "later colons stay in the value", "Reply-To: x:y@z\r\n", true, true, " x:y@z\r\n", 1 },
        { "last line without line end", "From: a@x\r\nFrom: b@y", true, true, " a@x\r\n b@y\r\n", 2 },
        { "lone CR and LF line ends", "From: a\rFrom: b\nFrom: c", true, true, " a\r\n b\r\n c\r\n", 3 },
        { "bytes above 0x7F pass unchanged", "From: J\xF6rg <j@x>\r\n", true, true, " J\xF6rg <j@x>\r\n", 1 },
        { "empty input", "", true, true, "", 0 },
    };
    for (const std::size_t bufferSize : kBufferSizes) {
        for (const auto& row : table) {
            TempDir dir;
            ScanParams params { .inputPath = dir.write("mail.mbx", row.input),
                .outputPath = dir.file("out.txt"),
                .readBufferSize = bufferSize,
                .takeFrom = row.takeFrom,
                .takeReplyTo = row.takeReplyTo };
            const auto result = runMailScan(params);
            // gtest builds the streamed message only when the assertion fails, which is when error
            // holds a value, so message() is reached only then.
            ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
            EXPECT_EQ(readFile(params.outputPath), row.expected) << row.name << ", buffer " << bufferSize;
            EXPECT_EQ(result.count, row.count) << row.name << ", buffer " << bufferSize;
        }
    }
}

// The items From: a, b and " c" end at bytes 9, 11 and 15, counted from one, and each percent is
// taken at the next byte: 10, 12 and 16 over 15, so the last is above 100. The open phase is
// reported exactly once.
TEST(MailScan, PercentAfterEveryItemMayPassOneHundred)
{
    TempDir dir;
    const std::string input = "From: a\r\nb, c\r\n"; // 15 bytes, three items
    ScanParams params { dir.write("mail.mbx", input), dir.file("out.txt") };
    Recorder recorder;
    ASSERT_FALSE(runMailScan(params, recorder).error);
    EXPECT_EQ(recorder.phases, std::vector<int> { 1 });
    const std::vector<double> expected { 10.0 / 15 * 100, 12.0 / 15 * 100, 16.0 / 15 * 100 };
    ASSERT_EQ(recorder.percents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(recorder.percents[i], expected[i]) << i;
}

// A mail folder of random lines built from the pieces that decide a find: the names in any case, blanks before
// the colon, the names inside longer header names, items cut by commas and quoted, CR, LF and CR LF line ends,
// items longer than a small read buffer, and now and then a byte-order mark or no last line end. The bar is due
// at about every line of a small folder, which makes the scan read it: a large one leaves most lines to the search.
std::string randomFolder(std::mt19937& random, std::size_t lines)
{
    // These pieces are the name spellings in several cases and with a blank before the colon, near
    // misses such as X-From, Resent-Reply-To, Fromage, Fro: and name tails, and the commas, blanks
    // and quotes that cut or wrap items.
    static const char* const pieces[] = { "From:", "FROM: ", "fRoM:", "from :", "Reply-To:", "REPLY-TO: ", "rEpLy-tO:",
        "Reply-To :", "X-From:", "Resent-Reply-To:", "From ", "Fromage:", "Reply-To", "Fro:", " ", "\t", ",", ", ",
        "\"", "\" ", "\"From: q", "a@x.example", "Ann Lee <a@x.example>", "rom:", "eply-to:", ":" };
    // CR LF is drawn three times in six; LF, CR and LF followed by CR are drawn once each.
    static const char* const lineEnds[] = { "\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r" };
    // One folder in six starts with a byte-order mark.
    std::string folder = random() % 6 == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t count = random() % 6;
        for (std::size_t j = 0; j < count; ++j)
            folder += pieces[random() % std::size(pieces)];
        // One line in 25 gets 100 to 399 copies of a single byte taken from a, b, colon, f and r.
        if (random() % 25 == 0)
            folder += std::string(100 + random() % 300, "ab:fr"[random() % 5]); // longer than the small buffers
        folder += lineEnds[random() % std::size(lineEnds)];
    }
    // One folder in three loses its last 1 to 4 bytes, which can leave the last line without an
    // end or split a CR LF.
    if (random() % 3 == 0)
        folder.resize(folder.size() - 1 - random() % 4);
    return folder;
}

// The percentages that reading the model's items and telling ThousandthPercent each item's end give.
std::vector<double> thousandthPercents(std::string_view text)
{
    struct Sink : ProgressSink
    {
        std::vector<double> percents;
        void percent(double value) override { percents.push_back(value); }
    } sink;
    const RunContext context(sink);
    // ThousandthPercent gets the whole file size as its total and each item's position in turn;
    // what it tells the sink is the reference that the scan's bar must match exactly.
    ThousandthPercent percent(context, static_cast<std::int64_t>(text.size()));
    for (const auto& item : quillmark::model::modelItems(text))
        percent.after(item.position);
    return sink.percents;
}

// The scan passes over the lines without a name unread: on random folders it gives what reading every item
// gives, at each classification level and read buffer size (candidates and line ends fall on the buffer's edge,
// items outgrow it), for every choice of names, and the bar at the same items.
TEST(MailScan, ValuesAsEveryItemReadGivesThem)
{
    // A fixed seed keeps the 40 folders and the option draws the same from run to run.
    std::mt19937 random(2512);
    const std::size_t bufferSizes[] = { 1, 5, 64, 1000, kReadBufferSize };
    for (int round = 0; round < 40; ++round) {
        // Rounds 9, 19, 29 and 39 build 8000 lines; the other rounds build 20 to 219.
        const std::string folder = randomFolder(random, round % 10 == 9 ? 8000 : 20 + random() % 200);
        // The percents are computed once per folder, because the bar is expected at the same items
        // whatever names are ticked and whatever the level or buffer size.
        const std::vector<double> percents = thousandthPercents(folder);
        TempDir dir;
        const std::string input = dir.write("mail.mbx", folder);
        for (const auto level : byteClassLevels()) {
            const ByteClassLevelScope scope(level);
            for (const std::size_t bufferSize : bufferSizes) {
                // Bit 0 ticks From and bit 1 ticks Reply-To, so the values 0 to 3 cover none, each
                // name alone and both; a new draw for each run mixes the choices over levels and
                // sizes.
                const int option = static_cast<int>(random() % 4);
                const bool takeFrom = (option & 1) != 0;
                const bool takeReplyTo = (option & 2) != 0;
                // The model scans the whole string in memory and gives the bytes and count that
                // the file scan must produce.
                const auto expected = quillmark::model::mailScan(folder, takeFrom, takeReplyTo);
                ScanParams params { .inputPath = input,
                    .outputPath = dir.file("out.txt"),
                    .readBufferSize = bufferSize,
                    .takeFrom = takeFrom,
                    .takeReplyTo = takeReplyTo };
                Recorder recorder;
                const auto result = runMailScan(params, recorder);
                const std::string where = "round " + std::to_string(round) + ", " + levelName(level) + ", buffer "
                    + std::to_string(bufferSize) + ", names " + std::to_string(option);
                ASSERT_FALSE(result.error) << where;
                ASSERT_EQ(readFile(params.outputPath), expected.bytes) << where;
                ASSERT_EQ(result.count, expected.count) << where;
                ASSERT_EQ(recorder.percents, percents) << where;
            }
        }
    }
}

// A name whose first byte is the last one a read fills the buffer with, or whose colon is, and a CR LF split by
// the buffer's edge right before a name.
TEST(MailScan, NamesAtTheReadBuffersEdge)
{
    for (const auto level : byteClassLevels()) {
        const ByteClassLevelScope scope(level);
        // With a 64-byte buffer the first read ends at offset 63, and filler 50 to 79 moves CR LF
        // and Reply-To across that edge: filler 62 puts CR at 62 and LF at 63, so Reply-To starts
        // the second read, and filler 53 puts the colon of Reply-To at 63.
        for (std::size_t filler = 50; filler < 80; ++filler) {
            const std::string folder = std::string(filler, 'x') + "\r\nReply-To: r\r\nfrom: f\r\n";
            TempDir dir;
            ScanParams params {
                .inputPath = dir.write("mail.mbx", folder), .outputPath = dir.file("out.txt"), .readBufferSize = 64
            };
            const auto result = runMailScan(params);
            ASSERT_FALSE(result.error);
            // Each header gives its value with the leading blank, r and f, which makes two values
            // in all.
            EXPECT_EQ(readFile(params.outputPath), " r\r\n f\r\n") << levelName(level) << ", filler " << filler;
            EXPECT_EQ(result.count, 2);
        }
    }
}

// Neither a missing input file nor an output path under the no subdirectory, which the test does
// not create, may report the open phase or any percent; one recorder sees both runs.
TEST(MailScan, NoOpenPhaseWhenAFileCannotBeOpened)
{
    TempDir dir;
    Recorder recorder;
    ScanParams params { dir.file("missing.mbx"), dir.file("out.txt") };
    EXPECT_TRUE(runMailScan(params, recorder).error);
    params = { dir.write("mail.mbx", "From: a\r\n"), dir.file("no/out.txt") };
    EXPECT_TRUE(runMailScan(params, recorder).error);
    EXPECT_TRUE(recorder.phases.empty());
    EXPECT_TRUE(recorder.percents.empty());
}

// With addresses only, a header block starts at the file's start or after a line beginning "From "
// and runs over continuation lines. It ends at an empty line or at a line with no header name.
// Each From or Reply-To value, with its folded lines joined, gives its checked addresses.
TEST(MailScan, AddressesOnlyReadsHeaderBlocks)
{
    struct Row
    {
        const char* name;
        std::string input;
        bool takeFrom, takeReplyTo;
        std::string expected;
    } table[] = {
        { "a single message without separator",
            "From: Anna <a@x.example>\r\nReply-To: r@x.example\r\n\r\nFrom: b@x.example\r\n", true, true,
            "a@x.example\r\nr@x.example\r\n" },
        { "a separator starts the headers again",
            "From: a@x.example\n\nFrom: body@x.example\nFrom b@y.example Mon Jan  5 09:12:00 2026\nFrom: c@x.example\n",
            true, true, "a@x.example\r\nc@x.example\r\n" },
        { "any line that starts with \"From \" is a separator",
            "From: a@x.example\nFrom : b@x.example\nFrom: c@x.example\n", true, true,
            "a@x.example\r\nc@x.example\r\n" },
        { "a quoted separator does not", "From: a@x.example\n\n>From b@y.example Mon\nFrom: c@x.example\n", true, true,
            "a@x.example\r\n" },
        { "folded header, comma in a folded quoted name", "From: \"Doe,\r\n Jane\" <j@x.example>,\r\n\tk@x.example\r\n",
            true, true, "j@x.example\r\nk@x.example\r\n" },
        { "continuations of other headers", "To: a@x.example,\r\n b@x.example\r\nFrom: c@x.example\r\n", true, true,
            "c@x.example\r\n" },
        { "a line of blanks continues, it does not end the block", "From: a@x.example\n \nReply-To: r@x.example\n",
            true, true, "a@x.example\r\nr@x.example\r\n" },
        { "a line without a header name ends the block", "Subject: x\nno header here\nFrom: a@x.example\n", true, true,
            "" },
        { "a first line that continues nothing", "   From: a@x.example\nFrom: b@x.example\n", true, true,
            "b@x.example\r\n" },
        { "names in any case, blanks before the colon", "fRoM : a@x.example\nREPLY-TO:b@x.example\n", true, true,
            "a@x.example\r\nb@x.example\r\n" },
        { "other headers ending in From", "X-From: a@x.example\nResent-From: b@x.example\nFromage: c@x.example\n", true,
            true, "" },
        { "Reply-To unticked", "From: a@x.example\nReply-To: r@x.example\n", true, false, "a@x.example\r\n" },
        { "From unticked", "From: a@x.example\nReply-To: r@x.example\n", false, true, "r@x.example\r\n" },
        { "no address in the value", "From: Name Only\nFrom: <>\nFrom: bad@@x.example\nFrom:\n", true, true, "" },
        { "lone CR line ends", "From: a@x.example\rReply-To: b@x.example\r\rFrom: c@x.example", true, true,
            "a@x.example\r\nb@x.example\r\n" },
        { "a header at the very end", "From: a@x.example,\n b@x.example", true, true,
            "a@x.example\r\nb@x.example\r\n" },
        { "empty input", "", true, true, "" },
    };
    for (const std::size_t bufferSize : kBufferSizes) {
        for (const auto& row : table) {
            TempDir dir;
            ScanParams params { .inputPath = dir.write("mail.mbx", row.input),
                .outputPath = dir.file("out.txt"),
                .readBufferSize = bufferSize,
                .addressesOnly = true,
                .takeFrom = row.takeFrom,
                .takeReplyTo = row.takeReplyTo };
            const auto result = runMailScan(params);
            ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
            EXPECT_EQ(readFile(params.outputPath), row.expected) << row.name << ", buffer " << bufferSize;
            // Each address is written as a line ending in CR LF, so the count must equal the
            // number of LFs in the expected output.
            EXPECT_EQ(result.count, std::count(row.expected.begin(), row.expected.end(), '\n'))
                << row.name << ", buffer " << bufferSize;
        }
    }
}

// Each line reports at the byte after its line end, counted from one: 10, 12 and 18 over 17 bytes,
// the empty line included.
TEST(MailScan, AddressesOnlyPercentEachThousandthOfTheFile)
{
    // A small file: every line moves the position by a thousandth and more.
    TempDir dir;
    const std::string input = "From: a\r\n\r\nb, c\r\n"; // 17 bytes, three lines (four items)
    ScanParams params { dir.write("mail.mbx", input), dir.file("out.txt") };
    // This flag is set after construction because the positional form above stops at the output
    // path.
    params.addressesOnly = true;
    Recorder recorder;
    ASSERT_FALSE(runMailScan(params, recorder).error);
    EXPECT_EQ(recorder.phases, std::vector<int> { 1 });
    const std::vector<double> expected { 10.0 / 17 * 100, 12.0 / 17 * 100, 18.0 / 17 * 100 };
    ASSERT_EQ(recorder.percents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(recorder.percents[i], expected[i]) << i;

    // 3000 lines of 10 bytes: a thousandth is 30 bytes, so every third line reports, from the first on.
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += "abcdefgh\r\n";
    params.inputPath = dir.write("long.mbx", lines);
    // Only the percents are cleared; phases keeps the first run's entry and is not checked again.
    recorder.percents.clear();
    ASSERT_FALSE(runMailScan(params, recorder).error);
    ASSERT_EQ(recorder.percents.size(), 1000u);
    for (std::size_t i = 0; i < recorder.percents.size(); ++i)
        EXPECT_DOUBLE_EQ(recorder.percents[i], (11.0 + 30.0 * i) / 30000 * 100) << i;
}

} // namespace
