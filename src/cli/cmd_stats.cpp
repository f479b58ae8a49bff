// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/output.h"
#include "core/statistics.h"

#include <algorithm>
#include <ostream>

namespace quillmark::cli {

// Declares the command's arguments and returns a runner that reads them once parsing is done;
// params and top are shared pointers so the runner sees the values that parsing stored into them.
Runner setupStats(Options& options)
{
    auto params = std::make_shared<core::StatisticsParams>();
    // Ten domains are printed unless --top says otherwise.
    auto top = std::make_shared<std::size_t>(10);
    options.add("FILE", params->inputs, "The lists, read item by item in this order (- for standard input)")
        .dashIsStandardInput()
        .required();
    options.add("--report", params->reportPath, "The report: the figures and every domain, created anew")
        .dashIsStandardOutput();
    options.add("--valid", params->validPath, "The valid addresses as they stood, created anew").dashIsStandardOutput();
    options.add("--invalid", params->invalidPath, "The invalid items as they stood, created anew")
        .dashIsStandardOutput();
    options.add("--top", *top, "How many domains to print, most addresses first (0 for all)").showDefault();
    options.footer("Counts the items of the lists, the empty ones, the valid addresses (checked for the form of an "
                   "address) and the invalid items, the distinct addresses (letter case aside) and the duplicates, "
                   "and the valid addresses at each domain. Prints the figures and the first domains with their "
                   "count and share of the valid addresses.");
    return [params, top](const Context& given) {
        // A list sent to standard output takes it alone; the figures then go to standard error.
        const bool listOnStandardOutput = params->reportPath == core::kStandardOutputPath
            || params->validPath == core::kStandardOutputPath || params->invalidPath == core::kStandardOutputPath;
        // Any one of the three paths set to the standard output marker is enough to redirect the
        // context.
        const Context context = given.forOutput(listOnStandardOutput ? core::kStandardOutputPath : "");
        // The inputs and paths are checked before any counting starts; a refused run prints no
        // progress.
        if (auto failure = core::checkStatistics(*params, isReadableInput))
            return context.refuse(*failure);
        TerminalProgress progress(context, "Counting");
        const core::StatisticsResult result = core::runStatistics(*params, progress);
        // The bar is finished before the error or the figures are written, so neither is printed
        // mid-bar.
        progress.finish();
        if (result.error)
            return context.fail(core::kStatisticsErrorTitle, *result.error);
        context.out << core::statisticsSummaryText(result, "\n");
        // Caps the count at the number of domains: top 10 with 3 domains shows 3, top 5 with 40
        // shows 5, and top 0 shows all 40.
        const std::size_t shown = *top == 0 ? result.domains.size() : std::min(*top, result.domains.size());
        for (std::size_t i = 0; i < shown; ++i)
            context.out << core::domainLineText(result.domains[i], result.validAddresses, "\n");
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
