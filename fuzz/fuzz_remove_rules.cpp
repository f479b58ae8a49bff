// SPDX-License-Identifier: MIT
// Remove under its further rules, whole addresses and ignored letter case, each alone and together: the new list
// holds exactly the items the plain model keeps (whole items compared in a list, case lowered by hand, the
// substring searched with std::string::find), each ended CR LF, and the counts match the model's.
#include "FuzzSupport.h"

#include "core/remove.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    std::size_t batchBytes = provider.ConsumeIntegralInRange<std::size_t>(0, 72);
    if (batchBytes > 64)
        batchBytes = core::kRemoveBatchBytes;
    const bool whole = provider.ConsumeBool();
    const bool ignoreCase = provider.ConsumeBool();
    const std::string removeText = provider.ConsumeRandomLengthString(2048);
    const std::string list = provider.ConsumeRemainingBytesAsString();
    fuzz::MemoryFile listFile(list), removeFile(removeText);
    static const fuzz::TempFolder folder;
    folder.clear();

    core::RemoveParams params { listFile.path(), removeFile.path(), folder.file("new.txt"), bufferSize };
    params.batchBytes = batchBytes;
    params.wholeItems = whole;
    params.ignoreCase = ignoreCase;
    const auto result = core::runRemove(params);
    fuzz::require(!result.error, "no failure");

    const auto model = model::removeItems(list, removeText, whole, ignoreCase);
    // A remove list of digests is matched by digest, which the model does not do: such inputs only have to run.
    const bool digests = model::isDigestList(removeText);
    if (!digests) {
        fuzz::require(fuzz::readPath(params.newPath) == model.bytes, "new list bytes");
        fuzz::require(result.removed == model.removed && result.written == model.written, "counts");
    }
    fuzz::require(listFile.content() == list && removeFile.content() == removeText, "inputs unchanged");
    return 0;
}
