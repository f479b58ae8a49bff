// SPDX-License-Identifier: MIT
#include "core/cleanup.h"
#include "core/sorter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <pthread.h>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

// Thread starts of this program go through here, so a test can make them fail: while threadStartsLeft is not
// negative, that many more starts succeed and every later one fails as when the system has no thread to give.
static std::atomic<int> threadStartsLeft { -1 };

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
    void* (*start)(void*), void* __restrict argument) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = threadStartsLeft.load(); left >= 0;) {
        if (left == 0)
            return EAGAIN;
        if (threadStartsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return real(thread, attributes, start, argument);
}

using namespace quillmark::core;
using quillmark::test::folderEntries;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

struct Expected
{
    std::string output;
    std::string duplicates;
};

// The rules written out the plain way: split at CR LF, lone CR and lone LF, skip a leading byte-order mark,
// drop blank lines, order by (key bytes, whole line) with std::string's unsigned byte order, first copy to the
// output and every further copy to the duplicates.
Expected reference(std::string bytes, SortKey key)
{
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    std::erase(lines, std::string());
    auto keyOf = [&](const std::string& line) {
        const std::size_t from = std::min(key.start - 1, line.size());
        return line.substr(from, key.length);
    };
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        const std::string ka = keyOf(a), kb = keyOf(b);
        return ka != kb ? ka < kb : a < b;
    });
    Expected expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& target = (i > 0 && lines[i] == lines[i - 1]) ? expected.duplicates : expected.output;
        target += lines[i] + "\r\n";
    }
    return expected;
}

struct Outcome
{
    ExternalSorterResult result;
    std::string output;
    std::string duplicates;
};

Outcome sortBytes(const TempDir& dir, const std::string& bytes, SortKey key, std::size_t budget, unsigned threads)
{
    ExternalSorterParams params;
    params.inputPath = dir.write("merglist.tmp", bytes);
    params.outputPath = dir.file("sorted.txt");
    params.duplicatesPath = dir.file("duplist.tmp");
    params.key = key;
    params.memoryBudget = budget;
    params.threads = threads;
    Outcome outcome { runSorter(params), "", "" };
    if (!outcome.result.error) {
        outcome.output = readFile(params.outputPath);
        outcome.duplicates = readFile(params.duplicatesPath);
    }
    return outcome;
}

std::size_t filesIn(const std::string& dir)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// In memory, spilled with a tiny budget (many runs, several merge passes), and a middle budget.
const std::size_t kBudgets[] = { 0, 300, 1 << 15 };

struct SortCase
{
    const char* name;
    std::string input;
    SortKey key;
    std::string output;
    std::string duplicates;
};

TEST(Sorter, RulesHoldInMemoryAndSpilled)
{
    const SortCase table[] = {
        { "empty input gives two empty files", "", {}, "", "" },
        { "unsigned byte order, no locale", "b\r\nB\r\n\xE9t\xE9\r\na\r\n", {}, "B\r\na\r\nb\r\n\xE9t\xE9\r\n", "" },
        { "shorter beginning comes first", "abc\r\nab\r\nabd\r\n", {}, "ab\r\nabc\r\nabd\r\n", "" },
        { "every extra copy to the duplicates", "x\r\ny\r\nx\r\nx\r\n", {}, "x\r\ny\r\n", "x\r\nx\r\n" },
        { "line end mixes and last line without end", "c\rb\na\r\nc", {}, "a\r\nb\r\nc\r\n", "c\r\n" },
        { "blank lines dropped, not duplicates", "\r\n\r\na\r\n\n\r\r\na", {}, "a\r\n", "a\r\n" },
        { "byte-order mark at the start skipped", "\xEF\xBB\xBFz\r\nz\r\n", {}, "z\r\n", "z\r\n" },
        { "byte-order mark later is a byte", "a\r\n\xEF\xBB\xBFz\r\n", {}, "a\r\n\xEF\xBB\xBFz\r\n", "" },
        // Found by fuzzing: a spilled run whose first line began with these bytes lost them when merged.
        { "byte-order mark starting a spilled run is a byte",
            std::string(100, 'b') + "\r\n\xEF\xBB\xBF" + std::string(100, 'a') + "\r\n", {},
            std::string(100, 'b') + "\r\n\xEF\xBB\xBF" + std::string(100, 'a') + "\r\n", "" },
        { "NUL bytes are ordinary and trailing NULs count", std::string("a\0\r\na\r\na\0\0\r\na\0\r\n", 16), {},
            std::string("a\r\na\0\r\na\0\0\r\n", 12), std::string("a\0\r\n", 4) },
        { "long common beginnings past eight bytes",
            "commonprefix-9\r\ncommonprefix-10\r\ncommonprefix-1\r\ncommonprefix\r\ncommonprefix-10\r\n", {},
            "commonprefix\r\ncommonprefix-1\r\ncommonprefix-10\r\ncommonprefix-9\r\n", "commonprefix-10\r\n" },
        { "same first thirty bytes, different later: both kept",
            std::string(30, 'k') + "b\r\n" + std::string(30, 'k') + "a\r\n", { 1, 30 },
            std::string(30, 'k') + "a\r\n" + std::string(30, 'k') + "b\r\n", "" },
        { "key columns order, ties by whole line", "zb2\r\nab2\r\nya1\r\nxb1\r\n", { 2, 2 },
            "ya1\r\nxb1\r\nab2\r\nzb2\r\n", "" },
        { "key past the end of a line is empty", "b\r\na\r\nxxa\r\n", { 3, 1 }, "a\r\nb\r\nxxa\r\n", "" },
        { "equal keys are not duplicates", "1@same\r\n2@same\r\n1@same\r\n", { 3, 4 }, "1@same\r\n2@same\r\n",
            "1@same\r\n" },
    };
    for (const auto& row : table) {
        for (const std::size_t budget : kBudgets) {
            TempDir dir;
            const Outcome outcome = sortBytes(dir, row.input, row.key, budget, 2);
            ASSERT_FALSE(outcome.result.error) << row.name << ": " << outcome.result.error->message();
            EXPECT_EQ(outcome.output, row.output) << row.name << ", budget " << budget;
            EXPECT_EQ(outcome.duplicates, row.duplicates) << row.name << ", budget " << budget;
            EXPECT_EQ(filesIn(dir.path()), 3u) << row.name << ": run files left behind";
        }
    }
}

std::string randomLines(std::mt19937& random, std::size_t count, bool addressLike)
{
    // A tiny alphabet with NUL, CR-free 8-bit bytes and shared beginnings, so that equal keys, trailing NULs and
    // long common prefixes come up often.
    static const std::string alphabet("ab\0\xff.@", 6);
    static const char* const ends[] = { "\r\n", "\r", "\n", "\r\n\r\n" };
    std::vector<std::string> pool;
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        if (!pool.empty() && random() % 8 == 0) {
            line = pool[random() % pool.size()]; // a duplicate
        } else if (addressLike) {
            const std::size_t length = 3 + random() % 12;
            for (std::size_t j = 0; j < length; ++j)
                line += static_cast<char>('a' + random() % 26);
            line += "@example" + std::to_string(random() % 50) + ".com";
        } else {
            if (!pool.empty() && random() % 3 == 0)
                line = pool[random() % pool.size()].substr(0, random() % 20);
            const std::size_t length = random() % 24;
            for (std::size_t j = 0; j < length; ++j)
                line += alphabet[random() % alphabet.size()];
        }
        pool.push_back(line);
        bytes += line;
        bytes += ends[random() % 4];
    }
    if (random() % 2)
        bytes += "tail-without-end";
    return bytes;
}

TEST(Sorter, AgreesWithPlainReferenceOnRandomInput)
{
    std::mt19937 random(20261211);
    const SortKey keys[] = { { 1, 30 }, { 1, 2 }, { 2, 3 }, { 5, 100 } };
    for (int round = 0; round < 4; ++round) {
        const std::string bytes = randomLines(random, 3000 + round * 1000, round % 2 == 1);
        for (const SortKey& key : keys) {
            const Expected expected = reference(bytes, key);
            for (const std::size_t budget : { std::size_t(0), std::size_t(4000) }) {
                for (const unsigned threads : { 1u, 2u }) {
                    TempDir dir;
                    const Outcome outcome = sortBytes(dir, bytes, key, budget, threads);
                    ASSERT_FALSE(outcome.result.error) << outcome.result.error->message();
                    ASSERT_EQ(outcome.output, expected.output)
                        << "round " << round << " key " << key.start << "," << key.length << " budget " << budget;
                    ASSERT_EQ(outcome.duplicates, expected.duplicates) << "round " << round;
                    EXPECT_EQ(outcome.result.runs > 0, budget != 0);
                }
            }
        }
    }
}

// Where two large texts first differ, with a few bytes of each from there ("" when they are equal): a failure then
// reads at a glance, where the full texts would be megabytes.
std::string firstDifference(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return "";
    const auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
    return "at byte " + std::to_string(at) + ": \"" + actual.substr(at, 24) + "\" instead of \""
        + expected.substr(at, 24) + "\"";
}

TEST(Sorter, LargeInputSharedByBothWorkersAgreesWithReference)
{
    // Large enough that both workers split the line scan and the buckets.
    std::mt19937 random(7);
    const std::string bytes = randomLines(random, 150000, true);
    const Expected expected = reference(bytes, {});
    for (const std::size_t budget : { std::size_t(0), std::size_t(1) << 20 }) {
        TempDir dir;
        const Outcome outcome = sortBytes(dir, bytes, {}, budget, 2);
        ASSERT_FALSE(outcome.result.error) << outcome.result.error->message();
        EXPECT_EQ(firstDifference(outcome.output, expected.output), "") << "budget " << budget;
        EXPECT_EQ(firstDifference(outcome.duplicates, expected.duplicates), "") << "budget " << budget;
        EXPECT_EQ(outcome.result.written + outcome.result.duplicates,
            std::count(expected.output.begin(), expected.output.end(), '\n')
                + std::count(expected.duplicates.begin(), expected.duplicates.end(), '\n'));
    }
}

// Lines over a few beginnings longer than eight bytes, with short ends (NUL bytes among them) and copies: groups of
// every size from two to past the radix sort's small-group bound that agree on their first eight or sixteen bytes,
// lines that end exactly there, and lines that differ only in their length.
std::string sharedBeginnings(std::mt19937& random, std::size_t count)
{
    static const std::string beginnings[] = { "james.ro", "james.rob", "james.robertson", "james.robertson@ex",
        std::string("james.ro\0", 9), "maria.gonzalez.", "m" };
    static const std::string ends[] = { "", "a", "b", std::string(1, '\0'), std::string(2, '\0'), "@x.com", "z9" };
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t group = random() % std::size(beginnings);
        // The later beginnings come rarely, so that their groups stay small.
        const std::string& beginning = beginnings[random() % 4 == 0 ? group : group % 3];
        bytes += beginning + ends[random() % std::size(ends)] + ends[random() % 3] + "\r\n";
    }
    return bytes;
}

TEST(Sorter, LinesSharingLongBeginningsAgreeWithReference)
{
    std::mt19937 random(11);
    for (const std::size_t count : { 5, 20, 40, 3000 }) {
        const std::string bytes = sharedBeginnings(random, count);
        const Expected expected = reference(bytes, {});
        for (const std::size_t budget : { std::size_t(0), std::size_t(1) << 12 }) {
            TempDir dir;
            const Outcome outcome = sortBytes(dir, bytes, {}, budget, 2);
            ASSERT_FALSE(outcome.result.error) << outcome.result.error->message();
            EXPECT_EQ(outcome.output, expected.output) << count << " lines, budget " << budget;
            EXPECT_EQ(outcome.duplicates, expected.duplicates) << count << " lines, budget " << budget;
        }
    }
}

// Runs spilled with room to be merged all at once are merged on two threads, each run cut where the median top
// digit (the first two sort bytes) of the first run begins. The inputs place that cut where it can go wrong: lines
// one byte long (digit padded with zero), every line of one digit (one part empty), an input already in order (later
// runs lie wholly on one side), copies of one line in every run, and a key that starts past the line's start.
TEST(Sorter, RunsMergedOnTwoThreadsAgreeWithReference)
{
    std::mt19937 random(5);
    std::string oneDigit;
    for (int i = 0; i < 60000; ++i)
        oneDigit += "ab" + std::to_string(random() % 5000) + "\r\n";
    std::string ordered;
    for (int i = 0; i < 100000; ++i)
        ordered += std::to_string(100000 + i) + "\r\n";
    std::string shortLines;
    for (int i = 0; i < 90000; ++i) {
        const char c = static_cast<char>('a' + random() % 4);
        shortLines += random() % 3 ? std::string(1, c) : std::string(1, c) + static_cast<char>(random() % 3);
        shortLines += "\r\n";
    }
    std::string sameLine;
    for (int i = 0; i < 30000; ++i)
        sameLine += (i % 3 ? "same@example.com" : "other" + std::to_string(i) + "@example.com") + std::string("\r\n");
    const struct
    {
        const char* name;
        std::string bytes;
        SortKey key;
    } table[] = {
        { "address-like", randomLines(random, 40000, true), {} },
        { "tiny alphabet with NUL bytes", randomLines(random, 40000, false), {} },
        { "one top digit", oneDigit, {} },
        { "already in order", ordered, {} },
        { "one-byte lines", shortLines, {} },
        { "one line in every run", sameLine, {} },
        { "key past the start", randomLines(random, 40000, true), { 3, 4 } },
    };
    for (const auto& row : table) {
        const Expected expected = reference(row.bytes, row.key);
        TempDir dir;
        // Runs of at most 256 KiB or 16384 lines, few enough to be merged in one pass.
        const Outcome outcome = sortBytes(dir, row.bytes, row.key, std::size_t(1) << 19, 2);
        ASSERT_FALSE(outcome.result.error) << row.name << ": " << outcome.result.error->message();
        EXPECT_GT(outcome.result.runs, 1) << row.name;
        EXPECT_EQ(firstDifference(outcome.output, expected.output), "") << row.name;
        EXPECT_EQ(firstDifference(outcome.duplicates, expected.duplicates), "") << row.name;
        EXPECT_EQ(outcome.result.written, std::count(expected.output.begin(), expected.output.end(), '\n')) << row.name;
        EXPECT_EQ(outcome.result.duplicates, std::count(expected.duplicates.begin(), expected.duplicates.end(), '\n'))
            << row.name;
        EXPECT_EQ(filesIn(dir.path()), 3u) << row.name << ": run files left behind";
    }
}

TEST(Sorter, ManySpilledRunsKeepFewFilesOpen)
{
    // A run waits for its merge as an open file without a name: a tiny budget makes hundreds of runs, which must
    // be merged as they come rather than all held open until the input ends.
    std::mt19937 random(3);
    const std::string bytes = randomLines(random, 1500, true);
    const Expected expected = reference(bytes, {});
    TempDir dir;
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    const Outcome outcome = sortBytes(dir, bytes, {}, 64, 1);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_FALSE(outcome.result.error) << outcome.result.error->message();
    EXPECT_GT(outcome.result.runs, 256);
    EXPECT_EQ(outcome.output, expected.output);
    EXPECT_EQ(outcome.duplicates, expected.duplicates);
}

TEST(Sorter, LineLongerThanTheBudgetStillSorts)
{
    TempDir dir;
    const std::string longLine(5000, 'q');
    const Outcome outcome = sortBytes(dir, "b\r\n" + longLine + "\r\na\r\n" + longLine, {}, 300, 1);
    ASSERT_FALSE(outcome.result.error) << outcome.result.error->message();
    EXPECT_EQ(outcome.output, "a\r\nb\r\n" + longLine + "\r\n");
    EXPECT_EQ(outcome.duplicates, longLine + "\r\n");
}

// Runs the sorter with writes beyond limit bytes into any one file failing ("File too large"), as when the
// output's folder fills up; 0 for no limit.
ExternalSorterResult runSorterWithFileSizeLimit(const ExternalSorterParams& params, rlim_t limit)
{
    if (limit == 0)
        return runSorter(params);
    ignoreFileSizeSignal();
    struct rlimit old;
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = limit;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ExternalSorterResult result = runSorter(params);
    ::setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

std::string numberedLines(int count, const char* format)
{
    std::string bytes;
    char line[32];
    for (int i = 0; i < count; ++i)
        bytes.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, format, i)));
    return bytes;
}

TEST(Sorter, FailuresAreReportedWithThePathAndLeaveTheOldFilesAlone)
{
    TempDir dir;
    const std::string input = dir.write("merglist.tmp", "b\r\na\r\n");
    // Distinct lines, and one line with many copies: the output is done long before the duplicates file.
    const std::string distinct = dir.write("distinct.tmp", numberedLines(400, "line%04d\r\n"));
    std::string copyBytes;
    for (int i = 0; i < 2000; ++i)
        copyBytes += "a\r\n";
    const std::string copies = dir.write("copies.tmp", copyBytes);
    const std::string output = dir.write("out.txt", "old output\r\n");
    const std::string duplicates = dir.write("dup.tmp", "old duplicates\r\n");
    const std::string inputLink = dir.file("input link");
    std::filesystem::create_symlink(input, inputLink);
    std::filesystem::create_directory(dir.file("folder"));
    struct FailCase
    {
        const char* name;
        std::string inputPath, outputPath, duplicatesPath;
        std::string failingPath;
        rlim_t fileSizeLimit = 0;
        std::vector<std::size_t> budgets = { 0, 64 }; // in memory, spilled
    };
    const FailCase table[] = {
        { "missing input", dir.file("none.tmp"), output, duplicates, dir.file("none.tmp") },
        { "output is a directory", input, dir.file("folder"), duplicates, dir.file("folder") },
        { "output name empty", input, "", duplicates, "" },
        { "output folder missing", input, dir.file("no/out.txt"), duplicates, dir.file("no/out.txt") },
        { "duplicates file is the output", input, output, dir.file("./out.txt"), dir.file("./out.txt") },
        { "duplicates file is the input by a link", input, output, inputLink, inputLink },
        { "folder fills while the lines or sorted runs are written", distinct, output, duplicates, output, 1000 },
        { "folder fills with the duplicates after the output is complete", copies, output, duplicates, duplicates, 1000,
            { 0 } },
    };
    const std::set<std::string> names = folderEntries(dir.path());
    for (const auto& row : table) {
        for (const std::size_t budget : row.budgets) {
            ExternalSorterParams params { row.inputPath, row.outputPath, row.duplicatesPath, {}, budget, 0 };
            const ExternalSorterResult result = runSorterWithFileSizeLimit(params, row.fileSizeLimit);
            ASSERT_TRUE(result.error) << row.name;
            EXPECT_EQ(result.error->path, row.failingPath) << row.name << ", budget " << budget;
            EXPECT_EQ(readFile(output), "old output\r\n") << row.name << ", budget " << budget;
            EXPECT_EQ(readFile(duplicates), "old duplicates\r\n") << row.name << ", budget " << budget;
            EXPECT_EQ(folderEntries(dir.path()), names) << row.name << ": files left behind";
        }
    }
    EXPECT_EQ(readFile(input), "b\r\na\r\n");
}

TEST(Sorter, AThreadThatCannotBeStartedFailsTheSort)
{
    TempDir dir;
    // Large enough for every worker to take a share of the lines.
    const std::string input = dir.write("merglist.tmp", numberedLines(200000, "user%06d@example.com\r\n"));
    const std::string output = dir.write("out.txt", "old output\r\n");
    // No thread at all, or the first one started and the second not.
    for (const int starts : { 0, 1 }) {
        ExternalSorterParams params { input, output, dir.file("dup.tmp"), {}, 0, 3 };
        threadStartsLeft = starts;
        const ExternalSorterResult result = runSorter(params);
        threadStartsLeft = -1;
        ASSERT_TRUE(result.error) << starts;
        EXPECT_EQ(result.error->code, std::errc::resource_unavailable_try_again) << result.error->message();
        EXPECT_EQ(result.error->path, input);
        EXPECT_EQ(readFile(output), "old output\r\n");
        EXPECT_EQ(filesIn(dir.path()), 2u);
    }
}

TEST(Sorter, OutputMaySortItsOwnInputInPlace)
{
    // The output is opened only after the whole input has been read, so sorting a file onto itself is safe.
    for (const std::size_t budget : { std::size_t(0), std::size_t(64) }) {
        TempDir dir;
        const std::string path = dir.write("list.txt", "c\r\na\r\nb\r\na\r\n");
        ExternalSorterParams params { path, path, dir.file("duplist.tmp"), {}, budget, 0 };
        ASSERT_FALSE(runSorter(params).error);
        EXPECT_EQ(readFile(path), "a\r\nb\r\nc\r\n");
    }
}

TEST(Sorter, ReplacesLongerExistingOutputs)
{
    TempDir dir;
    dir.write("sorted.txt", std::string(1000, 'z'));
    dir.write("duplist.tmp", std::string(1000, 'z'));
    const Outcome outcome = sortBytes(dir, "b\r\na\r\n", {}, 0, 0);
    EXPECT_EQ(outcome.output, "a\r\nb\r\n");
    EXPECT_EQ(outcome.duplicates, "");
}

} // namespace
