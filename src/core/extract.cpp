// SPDX-License-Identifier: MIT
#include "core/extract.h"

#include "core/byte_classes.h"
#include "core/output.h"

#include <cstring>

namespace quillmark::core {

std::optional<CheckFailure> checkExtract(const ExtractParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "You must add the files you want to extract.", kOkOnly, kExtractListTitle };
    if (auto failure = checkInputsExist(params.inputs, exists, kExtractPathTitle))
        return failure;
    return checkOutputNotInput(params.outputPath, params.inputs, kExtractListTitle);
}

bool containsKeyword(std::string_view item, std::string_view keyword)
{
    return item.find(keyword) != std::string_view::npos;
}

namespace {

constexpr std::int64_t kProgressItems = 10000;

// The items of run (lines plain items, each with its CR LF) that pass the keyword test, written; returns how many.
// The keyword is looked for in the whole run at once: each place it is found is in one line, since it holds no
// line end; items it is not found in are copied through unchanged in stretches.
std::int64_t extractPlainLines(
    std::string_view run, std::int64_t lines, const std::string& keyword, bool keep, OutputFile& output)
{
    // An empty keyword is in every item; one holding a byte that no plain item holds is in none.
    const bool inEvery = keyword.empty();
    const bool inNone = !inEvery && keyword.find_first_of(std::string_view(",\" \t\r\n")) != std::string::npos;
    if (inEvery || inNone) {
        if (inEvery != keep)
            return 0;
        output.write(run);
        return lines;
    }
    const char* at = run.data();
    const char* end = at + run.size();
    const char* unwritten = at; // un-extracting: where the lines not yet written start
    const char* stretch = at; // extracting: the stretch of found lines not yet written
    const char* stretchEnd = at;
    std::int64_t found = 0;
    KeywordFinder finder(keyword);
    while (at < end) {
        const char* hit = finder.find(at, end);
        if (hit == end)
            break;
        const void* before = ::memrchr(at, '\n', static_cast<std::size_t>(hit - at));
        const char* lineStart = before == nullptr ? at : static_cast<const char*>(before) + 1;
        const char* after = hit + keyword.size();
        const char* lineEnd
            = static_cast<const char*>(std::memchr(after, '\n', static_cast<std::size_t>(end - after))) + 1;
        ++found;
        if (keep) {
            if (lineStart != stretchEnd) {
                output.write(std::string_view(stretch, static_cast<std::size_t>(stretchEnd - stretch)));
                stretch = lineStart;
            }
            stretchEnd = lineEnd;
        } else {
            output.write(std::string_view(unwritten, static_cast<std::size_t>(lineStart - unwritten)));
            unwritten = lineEnd;
        }
        at = lineEnd;
    }
    if (keep) {
        output.write(std::string_view(stretch, static_cast<std::size_t>(stretchEnd - stretch)));
        return found;
    }
    output.write(std::string_view(unwritten, static_cast<std::size_t>(end - unwritten)));
    return lines - found;
}

// One list of the run: its items that pass the test written, the running count every 10000 items read and at
// its end.
void extractList(const std::string& path, const ExtractParams& params, const RunContext& context, OutputFile& output,
    ExtractResult& result)
{
    const bool keep = !params.unExtract;
    InputFile input(path);
    ItemReader reader(input, params.readBufferSize);
    std::string_view item;
    std::int64_t read = 0;
    for (;;) {
        // Runs of plain lines are searched whole; a run stops where the progress is due.
        const auto most = static_cast<std::size_t>(kProgressItems - read % kProgressItems);
        if (const std::size_t lines = reader.plainLines(item, most)) {
            const auto count = static_cast<std::int64_t>(lines);
            result.written += extractPlainLines(item, count, params.keyword, keep, output);
            read += count;
        } else if (reader.next(item)) {
            if (containsKeyword(item, params.keyword) == keep) {
                ++result.written;
                output.writeLine(item);
            }
            ++read;
        } else {
            break;
        }
        if (read % kProgressItems == 0)
            context.count(result.written);
    }
    input.close();
    context.count(result.written);
}

} // namespace

ExtractResult runExtract(const ExtractParams& params, const RunContext& context)
{
    ExtractResult result;
    // An item too long for memory: the list that holds it is named.
    const std::string* reading = &params.outputPath;
    result.error = guardedRun(reading, [&] {
        OutputFile output(params.outputPath);
        for (const auto& path : params.inputs) {
            reading = &path;
            extractList(path, params, context, output, result);
        }
        output.close();
    });
    return result;
}

} // namespace quillmark::core
