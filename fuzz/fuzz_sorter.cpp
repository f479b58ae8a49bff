// The sorter with a tiny memory budget, so that runs spill to files and are merged (in several passes when
// there are many): the output holds every distinct non-empty line once, in the key order, the duplicates file
// every further copy, so that the two hold exactly the input's non-empty lines; the counts match, no run file
// is left behind, and the input is unchanged.
#include "FuzzSupport.h"

#include "core/sorter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

using namespace quillmark;

namespace {

// The key order written out plainly: key bytes (cut short by the line's end) as unsigned values, then the
// whole line.
bool keyLess(const std::string& a, const std::string& b, const core::SortKey& key)
{
    const auto part = [&](const std::string& line) {
        return key.start - 1 < line.size() ? line.substr(key.start - 1, key.length) : std::string();
    };
    const int byKey = part(a).compare(part(b));
    return byKey != 0 ? byKey < 0 : a.compare(b) < 0;
}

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

    std::vector<std::string> lines;
    for (auto& line : fuzz::modelLines(text)) {
        if (!line.text.empty())
            lines.push_back(std::move(line.text));
    }
    const auto less = [&](const std::string& a, const std::string& b) { return keyLess(a, b, params.key); };
    std::sort(lines.begin(), lines.end(), less);
    std::vector<std::string> distinct, extra;
    for (auto& line : lines)
        (!distinct.empty() && distinct.back() == line ? extra : distinct).push_back(line);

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
