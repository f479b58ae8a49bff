// SPDX-License-Identifier: MIT
// What the tests of the Retrieve scans share: a recorder of the bar's percentages, the read buffer sizes that cut
// every item and line end, and a table runner that checks each case's output and count at each of those sizes.
#pragma once

#include "core/scan_common.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark::test {

struct PercentRecorder : core::ProgressSink
{
    std::vector<double> percents;
    void percent(double value) override { percents.push_back(value); }
};

// Buffers of one to three bytes cut items and CR LF pairs everywhere; the last is the scans' own.
inline constexpr std::size_t kScanBufferSizes[] = { 1, 2, 3, core::kReadBufferSize };

// One input and what a scan writes of it. A count below zero stands for one find per line written.
struct ScanCase
{
    const char* name;
    std::string input;
    std::string expected;
    std::int64_t count = -1;
};

using ScanRun = core::ScanResult (*)(const core::ScanParams&, const core::RunContext&);

// Runs the scan over each case at every buffer size, as designed or in the Addresses only mode, and compares the
// output file and the count.
inline void expectScanCases(
    ScanRun scan, const std::vector<ScanCase>& cases, bool addressesOnly, const char* inputName = "in.txt")
{
    for (const std::size_t bufferSize : kScanBufferSizes) {
        for (const ScanCase& row : cases) {
            TempDir dir;
            const core::ScanParams params { dir.write(inputName, row.input), dir.file("out.txt"), bufferSize,
                addressesOnly };
            const core::ScanResult result = scan(params, {});
            ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
            EXPECT_EQ(readFile(params.outputPath), row.expected) << row.name << ", buffer " << bufferSize;
            const std::int64_t count
                = row.count >= 0 ? row.count : std::count(row.expected.begin(), row.expected.end(), '\n');
            EXPECT_EQ(result.count, count) << row.name << ", buffer " << bufferSize;
        }
    }
}

} // namespace quillmark::test
