// SPDX-License-Identifier: MIT
#include "core/sorter.h"

#include "core/files.h"
#include "core/input.h"
#include "core/sorter_chunks.h"
#include "core/sorter_radix.h"
#include "core/sorter_runs.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace quillmark::core {

int compareLines(std::string_view a, std::string_view b, const SortKey& key)
{
    if (key.start > 1) {
        if (const int c = sorting::compareBytes(sorting::keyOf(a, key), sorting::keyOf(b, key)))
            return c;
    }
    // With the key at the start of the line, key order then line order is simply line order.
    return sorting::compareBytes(a, b);
}

std::size_t defaultMemoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return kDefaultMemoryCap;
    return std::min(kDefaultMemoryCap, static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize));
}

namespace {

using namespace sorting;

// The refusals before anything is read: a bad key, no output name, two writes into one file, a duplicates file
// that would replace the input.
void checkTargets(const ExternalSorterParams& params)
{
    if (params.key.start == 0)
        throw IoError("/K", std::make_error_code(std::errc::invalid_argument));
    if (params.outputPath.empty())
        throw IoError("", std::make_error_code(std::errc::no_such_file_or_directory));
    const bool followDuplicates = params.duplicatesKind == OutputKind::Replace;
    if (sameWriteTarget(params.outputPath, true, params.duplicatesPath, followDuplicates))
        throw IoError(params.duplicatesPath, std::make_error_code(std::errc::invalid_argument));
    if (sameWriteTarget(params.duplicatesPath, followDuplicates, params.inputPath, true))
        throw IoError(params.duplicatesPath, make_error_code(ToolError::outputIsInput));
}

// The input: the caller's descriptor read from its start, or the file opened by its name. It is read, never
// mapped: a file that another program shortens during the sort must give an error or its bytes as read, not
// bring the program down.
std::unique_ptr<InputFile> openInput(const ExternalSorterParams& params)
{
    if (params.inputDescriptor < 0)
        return std::make_unique<InputFile>(params.inputPath);
    const int own = ::fcntl(params.inputDescriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throwErrno(params.inputPath);
    return std::make_unique<InputFile>(own, params.inputPath);
}

std::string_view lineAt(const char* data, const Record& record)
{
    return { data + record.off, record.len };
}

// One sort: the input read chunk by chunk, each chunk sorted in memory and written straight to the output when
// it is the whole input, or spilled as a run; the runs then merged into the output.
class FileSort
{
public:
    // With shared, the sorted lines go into that output, which the caller closes; the input is then the caller's
    // own run, read without looking for a byte-order mark.
    FileSort(const ExternalSorterParams& params, const RunContext& context, ExternalSorterResult& result,
        SortedOutput* shared = nullptr)
        : m_params(params)
        , m_context(context)
        , m_result(result)
        , m_shared(shared)
        , m_budget(params.memoryBudget ? params.memoryBudget : defaultMemoryBudget())
        , m_workers(workerCount(params.threads))
        // Half the budget for line bytes at most; the records take the rest.
        , m_dataLimit(std::clamp<std::size_t>(m_budget / 2, 64, kMaxChunkBytes))
        , m_fanIn(std::clamp<std::size_t>(m_budget / (64 << 10), 2, 64))
    {
        const std::filesystem::path parent = std::filesystem::path(params.outputPath).parent_path();
        m_spillFolder = parent.empty() ? std::string(".") : parent.string();
    }

    void run()
    {
        const std::unique_ptr<InputFile> input = openInput(m_params);
        runOn(*input);
    }

    void runOn(InputFile& input)
    {
        const bool wroteFinal = readChunks(input);
        input.close();
        if (!wroteFinal)
            mergeAll();
        m_context.step(&ProgressSink::outputWritten);
    }

private:
    // Runs write(output) on the shared output, or on one of this sort's own that is closed after it.
    template <class Write> void intoOutput(Write&& write)
    {
        if (m_shared) {
            write(*m_shared);
            return;
        }
        SortedOutput output(m_params, m_result);
        write(output);
        output.close();
    }

    // Reads and sorts every chunk; true when the first was the whole input and went straight to the output.
    bool readChunks(InputFile& input)
    {
        ChunkReader reader(input, m_dataLimit, m_shared == nullptr);
        while (reader.next()) {
            if (sortChunkOf(reader))
                return true;
            m_context.checkStop();
            // Each waiting run holds a descriptor: as soon as fanIn runs of one level wait, they become one run of
            // the next, so however long the input, few are open at a time. The chunk's records are let go first,
            // and the buffers of such a merge take the other half of the budget.
            while (m_runs.size() >= m_fanIn && m_runs[m_runs.size() - m_fanIn].level == m_runs.back().level) {
                m_chunk = SortedChunk {};
                mergeLastRuns(m_runs, m_fanIn, m_spillFolder, m_params,
                    std::clamp<std::size_t>(m_budget / 2 / (m_fanIn + 2), 4096, kReadBufferSize));
                m_context.checkStop();
            }
        }
        // The merges take the records' memory.
        m_chunk = SortedChunk {};
        return false;
    }

    // Sorts the chunk the reader holds; true when it was the whole input and went to the output, false when it
    // was spilled as a run.
    bool sortChunkOf(ChunkReader& reader)
    {
        const std::size_t room = m_budget > reader.size() ? m_budget - reader.size() : 0;
        const std::size_t maxLines = std::max<std::size_t>(room / sizeof(Record), 1);
        std::size_t used = 0;
        SortedChunk& chunk = m_chunk;
        sortChunk(chunk, reader.data(), reader.size(), maxLines, m_params.key, m_workers, &used, m_params.ignoreCase);
        reader.take(used);
        if (m_runs.empty() && reader.exhausted()) {
            // Everything fit at once: straight to the output.
            m_context.step(&ProgressSink::inputSorted);
            intoOutput([&](SortedOutput& output) {
                if (m_params.ignoreCase)
                    writeFoldedChunk(reader.data(), chunk, output, m_workers);
                else
                    writeChunk(reader.data(), chunk, output);
            });
            return true;
        }
        // Every run is cut at one top digit, the median of the first chunk's, so that the last merge can take the
        // lines below it and those from it on at the same time.
        if (!m_splitDigit && chunk.count > 0)
            m_splitDigit
                = topDigit(lineAt(reader.data(), chunk.records[chunk.count / 2]), m_params.key, m_params.ignoreCase);
        SpillFile run(m_spillFolder, m_params.outputPath);
        const std::size_t splitAt
            = firstAtDigit(reader.data(), chunk, m_params.key, m_params.ignoreCase, m_splitDigit.value_or(0));
        const std::uint64_t split = writeChunk(reader.data(), chunk, run, splitAt);
        m_runs.push_back({ run.finish(), 0, split });
        ++m_result.runs;
        return false;
    }

    void mergeAll()
    {
        m_context.step(&ProgressSink::inputSorted);
        const std::size_t bufferSize = std::clamp<std::size_t>(m_budget / (m_fanIn + 2), 4096, kReadBufferSize);
        // The smallest runs are merged first, just enough of them for one last merge to take the rest.
        while (m_runs.size() > m_fanIn) {
            mergeLastRuns(m_runs, std::min(m_fanIn, m_runs.size() - m_fanIn + 1), m_spillFolder, m_params, bufferSize);
            m_context.checkStop();
        }
        if (!m_params.ignoreCase) {
            const bool inTwo = m_workers > 1 && m_runs.size() > 1
                && std::all_of(m_runs.begin(), m_runs.end(), [](const PendingRun& r) { return r.split != kNoSplit; });
            intoOutput([&](SortedOutput& output) {
                // Twice the readers, each with half the buffer.
                if (inTwo)
                    mergeRunsInTwo(m_runs, output, m_params.key, std::max<std::size_t>(bufferSize / 2, 4096),
                        m_spillFolder, m_params.outputPath);
                else
                    mergeRuns(std::move(m_runs), output, m_params.key, bufferSize);
            });
            return;
        }
        // The first spelling of each group, found in the order of the lowered text, then sorted as usual by a
        // second sort of those lines alone into the same output.
        SortedOutput output(m_params, m_result);
        SpillFile kept(m_spillFolder, m_params.outputPath);
        mergeFoldedRuns(std::move(m_runs), output, kept, bufferSize);
        m_context.checkStop();
        ExternalSorterParams plain = m_params;
        plain.ignoreCase = false;
        const RunContext quiet(nullProgress(), m_context.stop);
        const std::unique_ptr<InputFile> keptLines = kept.finish();
        FileSort(plain, quiet, m_result, &output).runOn(*keptLines);
        output.close();
    }

    const ExternalSorterParams& m_params;
    const RunContext& m_context;
    ExternalSorterResult& m_result;
    SortedOutput* m_shared;
    std::size_t m_budget;
    unsigned m_workers;
    std::size_t m_dataLimit;
    std::size_t m_fanIn;
    std::string m_spillFolder;
    std::vector<PendingRun> m_runs;
    // The top digit at which every spilled run is cut.
    std::optional<std::size_t> m_splitDigit;
    // The records of the chunk being sorted, their block kept from chunk to chunk.
    SortedChunk m_chunk;
};

} // namespace

ExternalSorterResult runSorter(const ExternalSorterParams& params, const RunContext& context)
{
    ExternalSorterResult result;
    result.error = guardedRun(params.inputPath, [&] {
        checkTargets(params);
        FileSort(params, context, result).run();
    });
    return result;
}

} // namespace quillmark::core
