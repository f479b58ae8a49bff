// SPDX-License-Identifier: MIT
#include "core/merge.h"

#include "core/input.h"
#include "core/output.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace quillmark::core {

std::optional<CheckFailure> checkMerge(const MergeParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "Please add the files you want to merge.", kExclamation, kMergeListTitle };
    for (const auto& input : params.inputs) {
        if (!exists(input))
            return CheckFailure { "Invalid path or file name for: \r" + input, kExclamation, kMergePathTitle };
    }
    return checkOutputNotInput(params.outputPath, params.inputs, kMergeListTitle);
}

namespace {

std::int64_t totalSize(const std::vector<std::string>& paths)
{
    std::int64_t total = 0;
    for (const auto& path : paths) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += info.st_size;
    }
    return total;
}

} // namespace

MergeResult runMerge(const MergeParams& params, const RunContext& context)
{
    MergeResult result;
    result.error = guardedRun(params.outputPath, [&] {
        // Every block goes straight to the file, so the output needs no buffer of its own.
        OutputFile output(params.outputPath, 1);
        const std::int64_t total = totalSize(params.inputs);
        std::vector<char> block(std::max<std::size_t>(params.blockSize, 1));
        for (const auto& path : params.inputs) {
            InputFile input(path);
            copyBlocks(input, block, [&](std::string_view bytes) {
                output.write(bytes);
                output.flush();
                result.bytes += static_cast<std::int64_t>(bytes.size());
                if (total > 0)
                    context.percent(static_cast<double>(result.bytes) / static_cast<double>(total) * 100.0);
            });
            input.close();
        }
        output.close();
    });
    return result;
}

} // namespace quillmark::core
