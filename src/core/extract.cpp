// SPDX-License-Identifier: MIT
#include "core/extract.h"

#include "core/output.h"

namespace quillmark::core {

std::optional<CheckFailure> checkExtract(const ExtractParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "You must add the files you want to extract.", kOkOnly, kExtractListTitle };
    for (const auto& input : params.inputs) {
        if (!exists(input))
            return CheckFailure { "Invalid path or file name for: \r" + input, kExclamation, kExtractPathTitle };
    }
    return checkOutputNotInput(params.outputPath, params.inputs, kExtractListTitle);
}

bool containsKeyword(std::string_view item, std::string_view keyword)
{
    return item.find(keyword) != std::string_view::npos;
}

namespace {

constexpr std::int64_t kProgressItems = 10000;

} // namespace

ExtractResult runExtract(const ExtractParams& params, const RunContext& context)
{
    ExtractResult result;
    // An item too long for memory: the list that holds it is named.
    const std::string* reading = &params.outputPath;
    result.error = guardedRun(reading, [&] {
        OutputFile output(params.outputPath);
        const bool keep = !params.unExtract;
        for (const auto& path : params.inputs) {
            reading = &path;
            InputFile input(path);
            ItemReader reader(input, params.readBufferSize);
            std::string_view item;
            std::int64_t read = 0;
            while (reader.next(item)) {
                if (containsKeyword(item, params.keyword) == keep) {
                    ++result.written;
                    output.writeLine(item);
                }
                if (++read % kProgressItems == 0)
                    context.count(result.written);
            }
            input.close();
            context.count(result.written);
        }
        output.close();
    });
    return result;
}

} // namespace quillmark::core
