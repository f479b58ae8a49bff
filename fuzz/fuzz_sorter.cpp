// The sorter with a tiny memory budget, so that runs spill to files and are merged (in several passes when
// there are many): the output holds every distinct non-empty line once, in the key order, the duplicates file
// every further copy, so that the two hold exactly the input's non-empty lines; the counts match, no run file
// is left behind, and the input is unchanged.
#include "FuzzSupport.h"
#include "support/Models.h"

#include "core/sorter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

using namespace quillmark;

namespace {

std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        fuzz::require(end != std::string::npos, "every written line ends in CR LF");
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::TempFolder folder;
    FuzzedDataProvider provider(data, size);
    core::SorterParams params;
    params.key.start = provider.ConsumeIntegralInRange<std::size_t>(1, 6);
    params.key.length = provider.ConsumeIntegralInRange<std::size_t>(0, 40);
    params.memoryBudget = provider.ConsumeIntegralInRange<std::size_t>(1, 600);
    params.threads = provider.ConsumeIntegralInRange<unsigned>(1, 2);
    const std::string text = provider.ConsumeRemainingBytesAsString();
    const fuzz::MemoryFile input(text);
    params.inputPath = input.path();
    params.outputPath = folder.file("sorted.txt");
    params.duplicatesPath = folder.file("duplicates.txt");

    const auto result = core::runSorter(params);
    fuzz::require(!result.error, "sorter runs");

    const auto less = [&](const std::string& a, const std::string& b) {
        return model::keyLess(a, b, params.key.start, params.key.length);
    };
    const auto [distinct, extra] = model::sortLines(text, params.key.start, params.key.length);

    fuzz::require(crlfLines(fuzz::readPath(params.outputPath)) == distinct, "output: distinct lines in key order");
    auto duplicates = crlfLines(fuzz::readPath(params.duplicatesPath));
    std::sort(duplicates.begin(), duplicates.end(), less);
    fuzz::require(duplicates == extra, "duplicates file: every further copy");
    fuzz::require(result.written == static_cast<std::int64_t>(distinct.size())
            && result.duplicates == static_cast<std::int64_t>(extra.size()),
        "counts");
    fuzz::require(folder.names() == std::vector<std::string> { "duplicates.txt", "sorted.txt" }, "no run file left");
    fuzz::require(input.content() == text, "input unchanged");
    folder.clear();
    return 0;
}
