// SPDX-License-Identifier: MIT
// The Remove engine end to end: the new list holds exactly the model's items that the plain search does not
// find, each ended CR LF, and the counts add up; the inputs are unchanged, and the new list's folder holds nothing
// new but the new list.
#include "FuzzSupport.h"

#include "core/remove.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <fstream>

using namespace quillmark;

namespace {

void writePath(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fuzz::require(static_cast<bool>(out), "write a file beside the new list");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    // Batches from none to a few items, so that many items are longer than a batch and take their own way; or
    // the batches of a real run.
    std::size_t batchBytes = provider.ConsumeIntegralInRange<std::size_t>(0, 72);
    if (batchBytes > 64)
        batchBytes = core::kRemoveBatchBytes;
    const bool newListExists = provider.ConsumeBool();
    const std::string removeText = provider.ConsumeRandomLengthString(2048);
    const std::string list = provider.ConsumeRemainingBytesAsString();
    fuzz::MemoryFile listFile(list), removeFile(removeText);

    // The new list in a folder of its own, with another file beside it and perhaps an old new list to replace.
    static const fuzz::TempFolder folder;
    folder.clear();
    writePath(folder.file("other.txt"), "other\r\n");
    if (newListExists)
        writePath(folder.file("new.txt"), "an older new list\r\n");
    std::vector<std::string> names = folder.names();
    if (!newListExists)
        names.insert(std::upper_bound(names.begin(), names.end(), std::string("new.txt")), "new.txt");

    core::RemoveParams params { listFile.path(), removeFile.path(), folder.file("new.txt"), bufferSize };
    params.batchBytes = batchBytes;
    const auto result = core::runRemove(params);
    fuzz::require(!result.error, "no failure");

    std::string expected;
    std::int64_t removed = 0, written = 0;
    for (const auto& item : fuzz::modelItems(list)) {
        if (item.text.empty())
            continue;
        if (core::occursIn(removeText, item.text)) {
            ++removed;
        } else {
            ++written;
            expected += item.text + "\r\n";
        }
    }
    // A remove list of digests is matched by digest (fuzz_remove_rules runs such lists).
    if (!model::isDigestList(removeText)) {
        fuzz::require(fuzz::readPath(params.newPath) == expected, "new list bytes");
        fuzz::require(result.removed == removed && result.written == written, "counts");
    }
    fuzz::require(listFile.content() == list && removeFile.content() == removeText, "inputs unchanged");
    fuzz::require(folder.names() == names, "no file left in the new list's folder but the new list");
    fuzz::require(fuzz::readPath(folder.file("other.txt")) == "other\r\n", "the file beside the new list unchanged");
    return 0;
}
