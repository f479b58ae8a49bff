// SPDX-License-Identifier: MIT
// Every engine asked to stop from its first progress report: the run ends with the stopped error, and the file the
// user already had under the output's name is as it was, with nothing of the run left beside it.
#include "core/digest.h"
#include "core/extract.h"
#include "core/merge.h"
#include "core/remove.h"
#include "core/scan.h"
#include "core/sort_tool.h"
#include "core/sorter.h"
#include "core/split.h"
#include "core/statistics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stop_token>

using namespace quillmark::core;
using quillmark::test::TempDir;

namespace {

// Asks for the stop at whatever the engine reports first.
class StopAtFirstReport : public ProgressSink
{
public:
    // Every override goes through report(), so whichever notice an engine sends first, whether a
    // percent, a count, a stage or a written split file, is counted and asks for the stop.
    void percent(double) override { report(); }
    void count(std::int64_t) override { report(); }
    void readingRemoveList() override { report(); }
    void readingAddressList() override { report(); }
    void filesOpened() override { report(); }
    void inputsJoined() override { report(); }
    void inputSorted() override { report(); }
    void outputWritten() override { report(); }
    void fileWritten(const SplitFile&) override { report(); }

    std::stop_source source;
    // Counts every report, the ones after the stop included; the test expects exactly one, so a
    // higher value shows that the engine kept reporting after it was asked to stop.
    int reports = 0;

private:
    void report()
    {
        ++reports;
        // request_stop only changes the state on its first call and later calls leave it as it is,
        // so each report after the first still raises reports without doing anything else.
        source.request_stop();
    }
};

struct StopCase
{
    const char* name;
    // Named relative to the folder passed as dir; the test fills it with "old\r\n" before the run
    // and checks afterwards that it still holds exactly those bytes.
    const char* output; // the file of the user's the run would replace; nullptr for the count
    // Runs the engine on input in folder.
    std::function<std::optional<RunError>(const std::string& in, const std::string& dir, const RunContext& context)>
        run;
};

// Sets only the input and output paths of ScanParams, leaves the rest at their defaults, and runs
// the given scan kind under the caller's context.
ScanResult scanInto(ScanKind kind, const std::string& in, const std::string& out, const RunContext& context)
{
    ScanParams params;
    params.inputPath = in;
    params.outputPath = out;
    return runScan(kind, params, context);
}

// Every row writes into the folder passed as dir, which already holds remove.txt and the old
// output; the remove rows read remove.txt from there as their remove list.
const StopCase kCases[] = {
    { "remove", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runRemove({ in, dir + "/remove.txt", dir + "/new.txt" }, context).error;
        } },
    { "remove, whole addresses ignoring case", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            RemoveParams params { in, dir + "/remove.txt", dir + "/new.txt" };
            params.wholeItems = true;
            params.ignoreCase = true;
            return runRemove(params, context).error;
        } },
    { "hash", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runHash({ in, dir + "/new.txt", DigestKind::Md5 }, context).error;
        } },
    { "merge", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runMerge({ { in, in }, dir + "/new.txt", 4096 }, context).error;
        } },
    { "extract", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runExtract({ { in }, dir + "/new.txt", "@" }, context).error;
        } },
    { "split", "part1.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runSplit({ in, 2, "part", dir }, context).error;
        } },
    { "sort tool", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runSort({ { in }, sortWorkFiles(dir + "/new.txt", dir) }, context).error;
        } },
    { "sorter", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runSorter({ in, dir + "/new.txt", dir + "/dup.txt", {} }, context).error;
        } },
    { "mail scan", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return scanInto(ScanKind::mail, in, dir + "/new.txt", context).error;
        } },
    { "HTML scan", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return scanInto(ScanKind::html, in, dir + "/new.txt", context).error;
        } },
    { "bracket scan", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return scanInto(ScanKind::bracket, in, dir + "/new.txt", context).error;
        } },
    { "comma scan", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return scanInto(ScanKind::comma, in, dir + "/new.txt", context).error;
        } },
    { "count", nullptr,
        [](const std::string& in, const std::string&, const RunContext& context) {
            // The count has no output file, so only the input path is set and the row's output is
            // nullptr, which skips the check of the old file.
            return runScan(ScanKind::count, { .inputPath = in }, context).error;
        } },
    { "statistics", "new.txt",
        [](const std::string& in, const std::string& dir, const RunContext& context) {
            return runStatistics({ { in }, dir + "/new.txt", dir + "/valid.txt", dir + "/invalid.txt" }, context).error;
        } },
};

// Sorted so that the listings taken before and after a run compare equal whatever order
// directory_iterator yields the entries in.
std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EngineStop, AStopAtTheFirstReportEndsTheRunAndLeavesTheOutputAsItWas)
{
    // Enough items for every engine to report while it reads: every tool reports within its first 5000 items.
    std::string list;
    // Each line is a bracketed address, a comma, a second address and CR LF, from 33 bytes when i
    // is 0 to 39 bytes when i is 4999.
    for (int i = 0; i < 5000; ++i)
        list += "<a" + std::to_string(i) + "@example.com>,b" + std::to_string(i) + "@example.com\r\n";
    for (const auto& row : kCases) {
        // New folders for each row, so files left by one engine cannot show up in the next row's
        // listings.
        TempDir in, dir;
        const std::string input = in.write("list.txt", list);
        dir.write("remove.txt", "a1@example.com\r\n");
        if (row.output)
            dir.write(row.output, "old\r\n");
        // Taken after remove.txt and the old output are written, so a difference afterwards can
        // only come from files the run created.
        const std::vector<std::string> before = folderNames(dir.path());
        StopAtFirstReport sink;
        // The sink both receives the reports and owns the stop source whose token the run gets, so
        // the stop asked in report() reaches this same run.
        const std::optional<RunError> error = row.run(input, dir.path(), RunContext(sink, sink.source.get_token()));
        ASSERT_TRUE(error) << row.name;
        EXPECT_EQ(error->code, make_error_code(ToolError::stopped)) << row.name << ": " << error->message();
        EXPECT_EQ(error->message(), "Stopped") << row.name;
        // A value above one means the engine went on reporting after the stop had been asked.
        EXPECT_EQ(sink.reports, 1) << row.name << ": the run went on reporting after the stop";
        if (row.output) {
            EXPECT_EQ(quillmark::test::readFile(dir.file(row.output)), "old\r\n") << row.name;
        }
        // The Sort tool's work files are its own and stay until the program ends; nothing else is left.
        std::vector<std::string> after = folderNames(dir.path());
        // Only the sort tool's two work files are dropped from the later listing; any other new
        // name makes it differ from the earlier one.
        std::erase_if(after, [](const std::string& name) { return name == kMergeListName || name == kDupListName; });
        EXPECT_EQ(after, before) << row.name;
    }
}

} // namespace
