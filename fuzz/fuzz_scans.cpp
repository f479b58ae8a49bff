// SPDX-License-Identifier: MIT
// Every retrieve scan and the address count on the same text, each against a model written the slow way over
// the model's items or lines: exact output bytes and counts, sane progress, the input unchanged. In their
// Addresses only mode the scans are held to what every run must give: only lines that pass the address check,
// as many as counted, in lower case from the HTML scan, and the same bytes whatever the size of the read buffer.
#include "FuzzSupport.h"
#include "support/Models.h"

#include "core/address.h"
#include "core/byte_classes.h"
#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

using model::Expected;

void requireOutput(const fuzz::MemoryFile& output, const Expected& expected, std::int64_t count, const char* scan)
{
    if (output.content() != expected.bytes || count != expected.count) {
        std::fprintf(stderr, "%s scan: ", scan);
        fuzz::require(false, "output bytes and count as the model's");
    }
}

// The output of a scan in its Addresses only mode: complete lines that each pass the check, as many as counted.
void requireAddresses(const std::string& output, std::int64_t count, bool lowerCase, const char* scan)
{
    std::int64_t lines = 0;
    for (std::size_t start = 0; start < output.size(); ++lines) {
        const std::size_t end = output.find("\r\n", start);
        const std::string_view line = std::string_view(output).substr(start, end - start);
        if (end == std::string::npos || !core::isValidAddress(line)
            || (lowerCase && line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos)) {
            std::fprintf(stderr, "%s scan, addresses only: ", scan);
            fuzz::require(false, "every line a checked address");
        }
        start = end + 2;
    }
    if (lines != count) {
        std::fprintf(stderr, "%s scan, addresses only: ", scan);
        fuzz::require(false, "the count is the lines written");
    }
}

// Runs scan in its Addresses only mode with the small buffer and with the default one: the same bytes both
// times, and they pass requireAddresses.
template <typename Run>
void checkAddressesOnly(const fuzz::MemoryFile& input, std::size_t length, bool lowerCase, const char* scan, Run run)
{
    fuzz::MemoryFile small;
    fuzz::MemoryFile large;
    fuzz::CheckedProgress progress(length);
    const auto first = run(input.path(), small.path(), true, progress);
    const auto second = run(input.path(), large.path(), false, core::nullProgress());
    fuzz::require(!first.error && !second.error, "addresses-only scan runs");
    const std::string output = small.content();
    fuzz::require(output == large.content() && first.count == second.count, "the read buffer's size changes nothing");
    requireAddresses(output, first.count, lowerCase, scan);
}

// The bar of the mail scan, checked as CheckedProgress checks it and kept.
class RecordedProgress : public fuzz::CheckedProgress
{
public:
    using CheckedProgress::CheckedProgress;
    void percent(double value) override
    {
        CheckedProgress::percent(value);
        percents.push_back(value);
    }
    std::vector<double> percents;
};

// The mail scan on text against the model: its finds, and the bar at the model's item ends as ThousandthPercent
// tells them.
void checkMailScan(std::string_view text, std::size_t bufferSize, bool takeFrom, bool takeReplyTo)
{
    const fuzz::MemoryFile input(text);
    fuzz::MemoryFile output;
    RecordedProgress progress(text.size());
    const auto result = core::runMailScan({ .inputPath = input.path(),
                                              .outputPath = output.path(),
                                              .readBufferSize = bufferSize,
                                              .takeFrom = takeFrom,
                                              .takeReplyTo = takeReplyTo },
        progress);
    fuzz::require(!result.error, "mail scan runs");
    requireOutput(output, model::mailScan(text, takeFrom, takeReplyTo), result.count, "mail");
    RecordedProgress expected(text.size());
    const core::RunContext context(expected);
    core::ThousandthPercent percent(context, static_cast<std::int64_t>(text.size()));
    for (const auto& item : fuzz::modelItems(text))
        percent.after(item.position);
    fuzz::require(progress.percents == expected.percents, "the mail scan's bar at the model's items");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    const bool takeFrom = provider.ConsumeBool();
    const bool takeReplyTo = provider.ConsumeBool();
    const std::string text = provider.ConsumeRemainingBytesAsString();
    const fuzz::MemoryFile input(text);

    // The readers and the mail scan's name search at each classification level.
    core::setByteClassLevel(static_cast<core::ByteClassLevel>(bufferSize % 3));

    checkMailScan(text, bufferSize, takeFrom, takeReplyTo);
    // The mail scan reads every line of a short file for the bar. After a long last line the bar is due some 40
    // bytes apart, so most of the text's lines are left to the name search (on half of the runs, at every level:
    // the long line costs).
    if (bufferSize % 2 == 1)
        checkMailScan(text + "\n" + std::string(40000, 'x'), bufferSize, takeFrom, takeReplyTo);
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runBracketScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "bracket scan runs");
        requireOutput(output, model::bracketScan(text), result.count, "bracket");
    }
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runCommaScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "comma scan runs");
        requireOutput(output, model::commaScan(text), result.count, "comma");
    }
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runHtmlScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "HTML scan runs");
        requireOutput(output, model::htmlScan(text), result.count, "HTML");
    }
    const auto buffer = [bufferSize](bool small) { return small ? bufferSize : core::kReadBufferSize; };
    checkAddressesOnly(input, text.size(), false, "mail",
        [&](const std::string& in, const std::string& out, bool small, core::ProgressSink& progress) {
            return core::runMailScan({ .inputPath = in,
                                         .outputPath = out,
                                         .readBufferSize = buffer(small),
                                         .addressesOnly = true,
                                         .takeFrom = takeFrom,
                                         .takeReplyTo = takeReplyTo },
                progress);
        });
    checkAddressesOnly(input, text.size(), true, "HTML",
        [&](const std::string& in, const std::string& out, bool small, core::ProgressSink& progress) {
            return core::runHtmlScan({ in, out, buffer(small), true }, progress);
        });
    checkAddressesOnly(input, text.size(), false, "bracket",
        [&](const std::string& in, const std::string& out, bool small, core::ProgressSink& progress) {
            return core::runBracketScan({ in, out, buffer(small), true }, progress);
        });
    checkAddressesOnly(input, text.size(), false, "comma",
        [&](const std::string& in, const std::string& out, bool small, core::ProgressSink& progress) {
            return core::runCommaScan({ in, out, buffer(small), true }, progress);
        });
    {
        fuzz::CheckedProgress progress(text.size());
        const auto result
            = core::runAddressCount({ .inputPath = input.path(), .readBufferSize = bufferSize }, progress);
        fuzz::require(!result.error, "address count runs");
        fuzz::require(result.count == static_cast<std::int64_t>(fuzz::modelItems(text).size()), "address count");
    }
    fuzz::require(input.content() == text, "input unchanged");
    return 0;
}
