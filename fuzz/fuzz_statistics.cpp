// SPDX-License-Identifier: MIT
// List statistics against the model over its items: the valid addresses and the invalid items as they stood, and
// the report (figures, domains by count and name, shares), byte for byte, whatever the size of the read buffer;
// the figures of the result agree with the report's; progress is sane and the input unchanged. Without item
// outputs the list is cut into blocks of that size and counted on two threads: the same report.
#include "FuzzSupport.h"

#include "core/statistics.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 80);
    const std::string list = provider.ConsumeRemainingBytesAsString();
    fuzz::MemoryFile listFile(list);
    static const fuzz::TempFolder folder;
    folder.clear();

    core::StatisticsParams params { { listFile.path() }, folder.file("report.txt"), folder.file("valid.txt"),
        folder.file("invalid.txt"), bufferSize };
    fuzz::CheckedProgress progress(list.size());
    core::RunContext context(progress);
    const auto result = core::runStatistics(params, context);
    fuzz::require(!result.error, "no failure");

    const auto model = model::statistics(list);
    fuzz::require(fuzz::readPath(params.validPath) == model.valid, "valid addresses");
    fuzz::require(fuzz::readPath(params.invalidPath) == model.invalid, "invalid items");
    const std::string report = fuzz::readPath(params.reportPath);
    fuzz::require(report == model.report, "report");
    std::string figures = core::statisticsSummaryText(result, "\r\n");
    for (const auto& domain : result.domains)
        figures += core::domainLineText(domain, result.validAddresses, "\r\n");
    fuzz::require(figures == report, "the result's figures are the report's");

    core::StatisticsParams blocks { { listFile.path() }, folder.file("blocks.txt") };
    blocks.readBufferSize = bufferSize;
    fuzz::CheckedProgress blockProgress(list.size());
    const auto blockResult = core::runStatistics(blocks, core::RunContext(blockProgress));
    fuzz::require(!blockResult.error, "no failure in blocks");
    fuzz::require(fuzz::readPath(blocks.reportPath) == model.report, "report from blocks");
    fuzz::require(listFile.content() == list, "input unchanged");
    return 0;
}
