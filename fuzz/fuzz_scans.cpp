// Every retrieve scan and the address count on the same text, each against a model written the slow way over
// the model's items or lines: exact output bytes and counts, sane progress, the input unchanged.
#include "FuzzSupport.h"
#include "support/Models.h"

#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    const bool takeFrom = provider.ConsumeBool();
    const bool takeReplyTo = provider.ConsumeBool();
    const std::string text = provider.ConsumeRemainingBytesAsString();
    const fuzz::MemoryFile input(text);

    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runMailScan({ input.path(), output.path(), takeFrom, takeReplyTo, bufferSize }, progress);
        fuzz::require(!result.error, "mail scan runs");
        requireOutput(output, model::mailScan(text, takeFrom, takeReplyTo), result.count, "mail");
    }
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
    {
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runAddressCount({ input.path(), bufferSize }, progress);
        fuzz::require(!result.error, "address count runs");
        fuzz::require(result.count == static_cast<std::int64_t>(fuzz::modelItems(text).size()), "address count");
    }
    fuzz::require(input.content() == text, "input unchanged");
    return 0;
}
