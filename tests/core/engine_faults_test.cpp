// SPDX-License-Identifier: MIT
// Every engine run without its check, on an input that vanished after the check or that is a folder: the run
// fails with the system's text naming the input, closes every file it opened, and writes nothing beside it.
#include "core/extract.h"
#include "core/merge.h"
#include "core/remove.h"
#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"
#include "core/sort_tool.h"
#include "core/sorter.h"
#include "core/split.h"
#include "core/statistics.h"
#include "support/Faults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace quillmark::core;
using quillmark::test::TempDir;

namespace {

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

struct Engine
{
    const char* name;
    // Runs the engine on input, writing into folder; returns its failure.
    std::function<std::optional<RunError>(const std::string& input, const std::string& folder)> run;
};

const Engine kEngines[] = {
    { "remove",
        [](const std::string& in, const std::string& dir) {
            return runRemove({ in, in, dir + "/new.txt" }).error;
        } },
    { "merge",
        [](const std::string& in, const std::string& dir) {
            return runMerge({ { in }, dir + "/new.txt" }).error;
        } },
    { "extract",
        [](const std::string& in, const std::string& dir) {
            return runExtract({ { in }, dir + "/new.txt", "@" }).error;
        } },
    { "split",
        [](const std::string& in, const std::string& dir) {
            return runSplit({ in, 2, "part", dir }).error;
        } },
    { "sort tool",
        [](const std::string& in, const std::string& dir) {
            return runSort({ { in }, sortWorkFiles(dir + "/new.txt", dir) }).error;
        } },
    { "sorter",
        [](const std::string& in, const std::string& dir) {
            return runSorter({ in, dir + "/new.txt", dir + "/dup.txt", {} }).error;
        } },
    { "mail scan",
        [](const std::string& in, const std::string& dir) {
            return runMailScan({ in, dir + "/new.txt" }).error;
        } },
    { "bracket scan",
        [](const std::string& in, const std::string& dir) {
            return runBracketScan({ in, dir + "/new.txt" }).error;
        } },
    { "comma scan",
        [](const std::string& in, const std::string& dir) {
            return runCommaScan({ in, dir + "/new.txt" }).error;
        } },
    { "HTML scan",
        [](const std::string& in, const std::string& dir) {
            return runHtmlScan({ in, dir + "/new.txt" }).error;
        } },
    { "count", [](const std::string& in, const std::string&) { return runAddressCount({ in }).error; } },
    { "statistics",
        [](const std::string& in, const std::string& dir) {
            return runStatistics({ { in }, dir + "/new.txt", dir + "/valid.txt", dir + "/invalid.txt" }).error;
        } },
};

TEST(EngineFaults, InputGoneOrAFolderFailsWithTheSystemsTextAndClosesEverything)
{
    for (const auto& engine : kEngines) {
        TempDir dir, inputs;
        for (const auto& fault : quillmark::test::kInputFaults) {
            const std::string path = quillmark::test::prepareInputFault(fault.fault, inputs);
            const int before = openDescriptors();
            const auto error = engine.run(path, dir.path());
            ASSERT_TRUE(error) << engine.name << ", " << path;
            EXPECT_EQ(error->code, fault.code) << engine.name << ": " << error->message();
            EXPECT_EQ(error->path.substr(error->path.size() - path.size()), path) << engine.name;
            EXPECT_EQ(openDescriptors(), before) << engine.name;
        }
        // Nothing is left beside the output but the sort tool's work file, which its callers delete: no output (an
        // output replaces its file only when the run succeeds), no numbered file, no sorted run.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name, kMergeListName) << engine.name << " left " << name;
        }
    }
}

} // namespace
