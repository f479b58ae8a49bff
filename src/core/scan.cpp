// SPDX-License-Identifier: MIT
#include "core/scan.h"

#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"

namespace quillmark::core {

namespace {

// Bundles the check, run and caption of one scan kind, so that checkScan, runScan and scanCaption
// all dispatch through a single table.
struct ScanOperation
{
    std::optional<CheckFailure> (*check)(const ScanParams&, const FileLookup&);
    ScanResult (*run)(const ScanParams&, const RunContext&);
    std::string (*caption)(std::int64_t);
};

const ScanOperation& operation(ScanKind kind)
{
    // The rows must stay in the order of ScanKind's enumerators, because the kind's value is the
    // index: html (1) picks the second row. The bracket, comma and HTML scans share
    // addressesCaption.
    static const ScanOperation operations[] = {
        { checkMailScan, runMailScan, mailScanCaption },
        { checkHtmlScan, runHtmlScan, addressesCaption },
        { checkBracketScan, runBracketScan, addressesCaption },
        { checkCommaScan, runCommaScan, addressesCaption },
        { checkAddressCount, runAddressCount, addressCountCaption },
    };
    return operations[static_cast<int>(kind)];
}

} // namespace

// The four scans check alike: input, output box, output not the input.
std::optional<CheckFailure> checkMailScan(const ScanParams& params, const FileLookup& exists)
{
    // This resolves to the three-argument checkScan of scan_common, not to the ScanKind overload.
    return checkScan(params.inputPath, params.outputPath, exists);
}
std::optional<CheckFailure> checkHtmlScan(const ScanParams& params, const FileLookup& exists)
{
    // The HTML, bracket and comma checks go through checkMailScan, so a change to the rules
    // reaches all four scans. The count has its own check, since it writes no output.
    return checkMailScan(params, exists);
}
std::optional<CheckFailure> checkBracketScan(const ScanParams& params, const FileLookup& exists)
{
    return checkMailScan(params, exists);
}
std::optional<CheckFailure> checkCommaScan(const ScanParams& params, const FileLookup& exists)
{
    return checkMailScan(params, exists);
}

std::optional<CheckFailure> checkScan(ScanKind kind, const ScanParams& params, const FileLookup& exists)
{
    return operation(kind).check(params, exists);
}

ScanResult runScan(ScanKind kind, const ScanParams& params, const RunContext& context)
{
    return operation(kind).run(params, context);
}

std::string scanCaption(ScanKind kind, std::int64_t count)
{
    return operation(kind).caption(count);
}

} // namespace quillmark::core
