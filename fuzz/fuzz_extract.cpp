// SPDX-License-Identifier: MIT
// The Extract engine, at the block classification level the input picks, over one to three lists (a list may come
// twice): the output holds exactly the model's items that hold the keyword (or, un-extracting, that do not), in list
// order, CR LF each; the count matches, the running counts never go down and end at the total, and no input changes.
#include "FuzzSupport.h"

#include "core/byte_classes.h"
#include "core/extract.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // Small buffers try every refill edge; larger ones let runs of plain lines span several 64-byte blocks.
    const std::size_t bufferSize = provider.ConsumeBool() ? provider.ConsumeIntegralInRange<std::size_t>(1, 9)
                                                          : provider.ConsumeIntegralInRange<std::size_t>(60, 300);
    const bool unExtract = provider.ConsumeBool();
    core::setByteClassLevel(static_cast<core::ByteClassLevel>(provider.ConsumeIntegralInRange<int>(0, 2)));
    const std::string keyword = provider.ConsumeRandomLengthString(8);
    const std::size_t lists = provider.ConsumeIntegralInRange<std::size_t>(1, 3);
    const bool repeatFirst = provider.ConsumeBool();
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 1 < lists; ++i)
        texts.push_back(provider.ConsumeRandomLengthString(1024));
    texts.push_back(provider.ConsumeRemainingBytesAsString());

    std::vector<std::unique_ptr<fuzz::MemoryFile>> files;
    core::ExtractParams params;
    for (const auto& text : texts) {
        files.push_back(std::make_unique<fuzz::MemoryFile>(text));
        params.inputs.push_back(files.back()->path());
    }
    if (repeatFirst)
        params.inputs.push_back(params.inputs.front());
    fuzz::MemoryFile output;
    params.outputPath = output.path();
    params.keyword = keyword;
    params.unExtract = unExtract;
    params.readBufferSize = bufferSize;

    fuzz::CheckedProgress progress(0);
    const auto result = core::runExtract(params, progress);
    fuzz::require(!result.error, "extract runs");

    std::string expected;
    std::int64_t written = 0;
    for (std::size_t i = 0; i < params.inputs.size(); ++i) {
        for (const auto& item : fuzz::modelItems(texts[i < texts.size() ? i : 0])) {
            if ((item.text.find(keyword) != std::string::npos) != unExtract) {
                expected += item.text + "\r\n";
                ++written;
            }
        }
    }
    fuzz::require(output.content() == expected, "output bytes");
    fuzz::require(result.written == written, "written count");
    fuzz::require(progress.lastCount == written, "last running count is the total");
    for (std::size_t i = 0; i < texts.size(); ++i)
        fuzz::require(files[i]->content() == texts[i], "inputs unchanged");
    return 0;
}
