// SPDX-License-Identifier: MIT
// The Sort tool with letter case ignored, with a tiny memory budget so that its sorts spill runs: the output holds
// the first spelling of each group of lines equal without case, in key order, and the duplicates file every other
// line, as the plain model (a list of lowered lines seen so far) has them; the folder holds nothing but the work
// files and the output afterwards.
#include "FuzzSupport.h"

#include "core/sort_tool.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <fstream>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::TempFolder folder;
    static const fuzz::TempFolder inputs;
    folder.clear();
    FuzzedDataProvider provider(data, size);
    core::WorkFileSortParams params;
    params.memoryBudget = provider.ConsumeIntegralInRange<std::size_t>(1, 600);
    params.threads = provider.ConsumeIntegralInRange<unsigned>(1, 2);
    params.ignoreCase = true;
    const std::string text = provider.ConsumeRemainingBytesAsString();
    {
        std::ofstream out(inputs.file("in.txt"), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    params.inputs = { inputs.file("in.txt") };
    params.files = core::sortWorkFiles(folder.file("sorted.txt"), "/");
    const core::SortResult result = core::runSort(params);
    fuzz::require(!result.error, "no failure");

    const auto model = model::sortLinesIgnoringCase(text, 1, 30);
    fuzz::require(fuzz::readPath(params.files.outputPath) == model::joinLines(model.distinct), "output");
    auto extra = model.extra;
    std::sort(extra.begin(), extra.end());
    auto duplicates = fuzz::crlfLines(fuzz::readPath(params.files.dupListPath));
    std::sort(duplicates.begin(), duplicates.end());
    fuzz::require(duplicates == extra, "duplicates file");
    fuzz::require(result.written == static_cast<std::int64_t>(model.distinct.size()), "written count");
    fuzz::require(result.duplicates == static_cast<std::int64_t>(model.extra.size()), "duplicates count");
    fuzz::require(folder.names() == std::vector<std::string> { "duplist.tmp", "merglist.tmp", "sorted.txt" },
        "nothing left but the work files and the output");
    return 0;
}
