// SPDX-License-Identifier: MIT
// The Split engine: the numbered files hold exactly the model's items in order, a limit's worth each (all in
// file 1 when the limit is 0 or less), CR LF each; the result lists them with their counts and paths, the
// folder holds nothing else, and the input is unchanged. A base name holding a slash or a NUL fails before any
// file is made. When a folder already stands at the second file's name, the run fails and the folder holds what
// it held before: the old first file unchanged, no file of the run's own.
#include "FuzzSupport.h"

#include "core/split.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::TempFolder folder;
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    const std::int32_t limit = provider.ConsumeIntegralInRange<std::int32_t>(-1, 6);
    const std::string baseName = provider.ConsumeRandomLengthString(6);
    const bool blocked = provider.ConsumeBool();
    const std::string text = provider.ConsumeRemainingBytesAsString();
    const fuzz::MemoryFile input(text);

    const auto items = fuzz::modelItems(text);
    const bool badBase = baseName.find('/') != std::string::npos || baseName.find('\0') != std::string::npos;
    const std::size_t perFile = limit > 0 ? static_cast<std::size_t>(limit) : items.size();
    std::vector<std::string> before;
    if (blocked && !badBase) {
        std::ofstream(folder.file(baseName + "1.txt"), std::ios::binary) << "old";
        std::filesystem::create_directory(folder.file(baseName + "2.txt"));
        before = folder.names();
    }

    core::SplitParams params { input.path(), limit, baseName, folder.path(), bufferSize };
    const auto result = core::runSplit(params);

    if (blocked && !badBase) {
        if (items.size() > perFile) {
            fuzz::require(result.error && result.error->code == std::errc::is_a_directory, "a folder in the way fails");
            fuzz::require(result.files.empty() && result.fileCount == 0, "no file listed after a failure");
            fuzz::require(fuzz::readPath(folder.file(baseName + "1.txt")) == "old", "the old file kept");
            fuzz::require(folder.names() == before, "nothing of the run left behind");
        } else {
            fuzz::require(!result.error, "a folder past the last file is no matter");
        }
    } else if (badBase && !items.empty()) {
        fuzz::require(result.error && result.error->code == std::errc::invalid_argument, "a slash fails");
        fuzz::require(result.files.empty() && folder.names().empty(), "nothing written for a bad base name");
    } else {
        fuzz::require(!result.error, "split runs");
        std::vector<std::string> expectedNames;
        std::size_t next = 0;
        for (std::int64_t number = 1; next < items.size(); ++number) {
            std::string expected;
            const std::size_t end = std::min(items.size(), next + perFile);
            for (; next < end; ++next)
                expected += items[next].text + "\r\n";
            const std::string name = baseName + std::to_string(number) + ".txt";
            expectedNames.push_back(name);
            const auto index = static_cast<std::size_t>(number - 1);
            fuzz::require(index < result.files.size(), "every file listed");
            fuzz::require(result.files[index].path == folder.file(name), "file path");
            fuzz::require(fuzz::readPath(folder.file(name)) == expected, "file bytes");
            fuzz::require(
                result.files[index].count == static_cast<std::int64_t>(end - (number - 1) * perFile), "file count");
        }
        fuzz::require(result.files.size() == expectedNames.size(), "no extra file listed");
        fuzz::require(result.fileCount == static_cast<std::int64_t>(expectedNames.size()), "file count");
        std::sort(expectedNames.begin(), expectedNames.end());
        fuzz::require(folder.names() == expectedNames, "the folder holds the numbered files only");
    }
    fuzz::require(input.content() == text, "input unchanged");
    folder.clear();
    return 0;
}
