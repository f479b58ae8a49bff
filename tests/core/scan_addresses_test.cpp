// SPDX-License-Identifier: MIT
// The four scans in their Addresses only mode on small files that show the forms found in real mail folders,
// web pages, copyright files and changelogs, each against the exact list a user would want from it.
#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// Joins QUILLMARK_FIXTURES_DIR and "/retrieve/" at compile time, so the macro must expand to a
// string literal. The name is then appended with operator+. For example, fixture("forms.txt")
// gives the fixtures folder followed by /retrieve/forms.txt.
std::string fixture(const std::string& name)
{
    return QUILLMARK_FIXTURES_DIR "/retrieve/" + name;
}

TEST(AddressesOnly, EachScanOnTheFormsOfRealFiles)
{
    using Scan = std::function<std::optional<std::int64_t>(const std::string&, const std::string&)>;
    // Generic so it takes whatever result type each run function returns. It gives an empty
    // optional when the scan reported an error, and the count otherwise.
    const auto counted = [](const auto& result) -> std::optional<std::int64_t> {
        if (result.error)
            return std::nullopt;
        return result.count;
    };
    struct Row
    {
        const char* name;
        std::string input;
        std::string expected;
        // Every row hides its scan behind one signature of input and output paths, so the loop
        // needs no knowledge of each scan's parameter type.
        Scan scan;
    } table[] = {
        { "mail", "forms.mbx", "forms.mail-addresses.txt",
            [&](const std::string& in, const std::string& out) {
                ScanParams params { in, out };
                params.addressesOnly = true;
                return counted(runMailScan(params));
            } },
        { "html", "forms.html", "forms.html-addresses.txt",
            [&](const std::string& in, const std::string& out) {
                // The fourth aggregate member is addressesOnly, set after the buffer size, so this
                // relies on the member order of the parameter struct.
                return counted(runHtmlScan({ in, out, kReadBufferSize, true }));
            } },
        { "bracket", "forms.txt", "forms.bracket-addresses.txt",
            [&](const std::string& in, const std::string& out) {
                return counted(runBracketScan({ in, out, kReadBufferSize, true }));
            } },
        { "comma", "forms.txt", "forms.comma-addresses.txt",
            [&](const std::string& in, const std::string& out) {
                return counted(runCommaScan({ in, out, kReadBufferSize, true }));
            } },
    };
    for (const auto& row : table) {
        // A fresh folder per row keeps one scan's out.txt from being read as another's.
        TempDir dir;
        const auto count = row.scan(fixture(row.input), dir.file("out.txt"));
        // Stops at the first failed scan, since *count below would otherwise read an empty
        // optional.
        ASSERT_TRUE(count) << row.name;
        const std::string expected = readFile(fixture(row.expected));
        EXPECT_EQ(readFile(dir.file("out.txt")), expected) << row.name;
        // Each address in the expected list ends in '\n', so the count must equal the number of
        // lines written.
        EXPECT_EQ(*count, std::count(expected.begin(), expected.end(), '\n')) << row.name;
    }
}

} // namespace
