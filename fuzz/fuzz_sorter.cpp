// SPDX-License-Identifier: MIT
// The sorter with a tiny memory budget, so that runs spill to files and are merged (in several passes when
// there are many): the output holds every distinct non-empty line once, in the key order, the duplicates file
// every further copy, so that the two hold exactly the input's non-empty lines; the counts match. The input sits
// in the output's folder as the Sort tool's work file does, read by its name as fsort reads it or through an open
// descriptor as the tool does: afterwards it is unchanged, the folder holds nothing but it and the two outputs
// (no run file, no temporary file), and every file the sort opened is closed.
#include "FuzzSupport.h"
#include "support/Models.h"

#include "core/sorter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quillmark;

namespace {

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::TempFolder folder;
    FuzzedDataProvider provider(data, size);
    core::ExternalSorterParams params;
    params.key.start = provider.ConsumeIntegralInRange<std::size_t>(1, 6);
    params.key.length = provider.ConsumeIntegralInRange<std::size_t>(0, 40);
    params.memoryBudget = provider.ConsumeIntegralInRange<std::size_t>(1, 600);
    params.threads = provider.ConsumeIntegralInRange<unsigned>(1, 2);
    const bool asTheSortTool = provider.ConsumeBool();
    const std::string text = provider.ConsumeRemainingBytesAsString();
    params.inputPath = folder.file("merglist.tmp");
    {
        std::ofstream input(params.inputPath, std::ios::binary);
        input.write(text.data(), static_cast<std::streamsize>(text.size()));
        fuzz::require(static_cast<bool>(input), "write the input");
    }
    params.outputPath = folder.file("sorted.txt");
    params.duplicatesPath = folder.file("duplist.tmp");
    int descriptor = -1;
    if (asTheSortTool) {
        descriptor = ::open(params.inputPath.c_str(), O_RDWR | O_CLOEXEC);
        fuzz::require(descriptor >= 0, "open the input");
        params.inputDescriptor = descriptor;
        params.duplicatesKind = core::OutputKind::WorkFile;
    }
    const std::size_t descriptors = openDescriptors();

    const auto result = core::runSorter(params);
    fuzz::require(!result.error, "sorter runs");
    fuzz::require(openDescriptors() == descriptors, "every file the sort opened is closed");
    if (descriptor >= 0)
        ::close(descriptor);

    const auto less = [&](const std::string& a, const std::string& b) {
        return model::keyLess(a, b, params.key.start, params.key.length);
    };
    const auto [distinct, extra] = model::sortLines(text, params.key.start, params.key.length);

    fuzz::require(
        fuzz::crlfLines(fuzz::readPath(params.outputPath)) == distinct, "output: distinct lines in key order");
    auto duplicates = fuzz::crlfLines(fuzz::readPath(params.duplicatesPath));
    std::sort(duplicates.begin(), duplicates.end(), less);
    fuzz::require(duplicates == extra, "duplicates file: every further copy");
    fuzz::require(result.written == static_cast<std::int64_t>(distinct.size())
            && result.duplicates == static_cast<std::int64_t>(extra.size()),
        "counts");
    fuzz::require(folder.names() == std::vector<std::string> { "duplist.tmp", "merglist.tmp", "sorted.txt" },
        "no run file or temporary file left");
    fuzz::require(fuzz::readPath(params.inputPath) == text, "input unchanged");
    folder.clear();
    return 0;
}
