// SPDX-License-Identifier: MIT
#include "core/scan_count.h"

#include "core/text.h"

#include <string_view>

namespace quillmark::core {

std::optional<CheckFailure> checkAddressCount(const ScanParams& params, const FileLookup& exists)
{
    if (!exists(params.inputPath))
        return CheckFailure { kInvalidInputText, kOkOnly, kRetrieveTitle, params.inputPath };
    return std::nullopt;
}

namespace {

// Every item counted; the running count every 1000 items.
struct CountItems : PieceAction
{
    static void piece(ScanPass& pass, std::string_view, std::int64_t)
    {
        ++pass.result.count;
        if (pass.result.count % 1000 == 0)
            pass.context.count(pass.result.count);
    }
};

} // namespace

ScanResult runAddressCount(const ScanParams& params, const RunContext& context)
{
    return runScanFrame<ItemReader>(params, context, false, CountItems());
}

std::string runningCountCaption(std::int64_t count)
{
    return std::to_string(count);
}

std::string addressCountCaption(std::int64_t count)
{
    return "Addresses: " + countText(count);
}

} // namespace quillmark::core
