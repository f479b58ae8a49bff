// SPDX-License-Identifier: MIT
#include "core/extract.h"

#include "core/byte_classes.h"
#include "core/output.h"

#include <optional>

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

// The lines of run, plain items each with its CR LF, that pass the test, written; found holds the runs of lines that
// hold the keyword. Returns how many lines were written. Each stretch of lines that pass goes out in one write.
std::int64_t writePassingLines(std::string_view run, const KeywordLineRuns& found, bool keep, OutputFile& output)
{
    if (keep) {
        for (const auto& [start, end] : found.runs)
            output.write(run.substr(start, end - start));
        return static_cast<std::int64_t>(found.keywordLines);
    }
    std::size_t unwritten = 0; // where the lines not yet written start
    for (const auto& [start, end] : found.runs) {
        output.write(run.substr(unwritten, start - unwritten));
        unwritten = end;
    }
    output.write(run.substr(unwritten));
    return static_cast<std::int64_t>(found.lines - found.keywordLines);
}

// One list of the run: its items that pass the test written, the running count every 10000 items read and at
// its end.
void extractList(const std::string& path, const ExtractParams& params, const RunContext& context, OutputFile& output,
    ExtractResult& result)
{
    const bool keep = !params.unExtract;
    // An empty keyword is in every item; one holding a byte that no plain item holds is in no plain one: runs of
    // plain lines then all pass or all fail. Other keywords are looked for in the same pass that finds the runs.
    const std::string& keyword = params.keyword;
    const bool inEvery = keyword.empty();
    const bool inNone = !inEvery && keyword.find_first_of(std::string_view(",\" \t\r\n")) != std::string::npos;
    std::optional<KeywordLines> lines;
    if (!inEvery && !inNone)
        lines.emplace(keyword);
    KeywordLineRuns found;
    InputFile input(path);
    ItemReader reader(input, params.readBufferSize);
    std::string_view item;
    std::int64_t read = 0;
    for (;;) {
        // Runs of plain lines are searched whole; a run stops where the progress is due.
        const auto most = static_cast<std::size_t>(kProgressItems - read % kProgressItems);
        std::size_t taken = 0;
        if (lines) {
            // Where items are read one by one (a line of several, a quoted one), no run is looked for.
            if (reader.plainLineAhead()) {
                lines->scan(reader.unread(), most, found);
                taken = found.lines;
                result.written += writePassingLines(reader.takePlainLines(found.bytes, taken), found, keep, output);
            }
        } else if ((taken = reader.plainLines(item, most)) > 0 && inEvery == keep) {
            output.write(item);
            result.written += static_cast<std::int64_t>(taken);
        }
        if (taken > 0) {
            read += static_cast<std::int64_t>(taken);
        } else if (reader.next(item)) {
            if (containsKeyword(item, keyword) == keep) {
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
