// SPDX-License-Identifier: MIT
#include "core/sorter_runs.h"

#include "core/cleanup.h"
#include "core/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <utility>

namespace quillmark::core::sorting {

SortedOutput::SortedOutput(const ExternalSorterParams& params, ExternalSorterResult& result)
    : m_output(params.outputPath)
    , m_duplicates(params.duplicatesPath, kWriteBufferSize, params.duplicatesKind)
    , m_result(result)
{
}

void SortedOutput::add(std::string_view line)
{
    if (m_hasLast && line == std::string_view(m_last)) {
        m_duplicates.writeLine(line);
        ++m_result.duplicates;
        return;
    }
    m_output.writeLine(line);
    ++m_result.written;
    m_last.assign(line.data(), line.size());
    m_hasLast = true;
}

void SortedOutput::addStable(std::string_view line, std::string_view previous, bool hasPrevious)
{
    if (hasPrevious && line == previous) {
        m_duplicates.writeLine(line);
        ++m_result.duplicates;
    } else {
        m_output.writeLine(line);
        ++m_result.written;
    }
}

void SortedOutput::addDistinct(std::string_view line)
{
    m_output.writeLine(line);
    ++m_result.written;
}

void SortedOutput::addDuplicate(std::string_view line)
{
    m_duplicates.writeLine(line);
    ++m_result.duplicates;
}

void SortedOutput::close()
{
    m_output.flush();
    m_duplicates.flush();
    m_duplicates.close();
    m_output.close();
}

SpillFile::SpillFile(const std::string& folder, const std::string& shownPath)
    : m_shownPath(shownPath)
    , m_buffer(new char[kWriteBufferSize])
{
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = (folder == "/" ? std::string() : folder) + "/.sortrun-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            const std::uint64_t cleanup = registerCleanup(name);
            ::unlink(name.c_str());
            unregisterCleanup(cleanup);
        }
    }
    if (m_fd < 0)
        throwErrno(m_shownPath);
}

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpillFile::add(std::string_view line)
{
    if (kWriteBufferSize - m_used < line.size() + 2) {
        flush();
        if (line.size() + 2 > kWriteBufferSize) {
            writeAll(line.data(), line.size());
            writeAll("\r\n", 2);
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_used, line.data(), line.size());
    m_used += line.size();
    m_buffer[m_used++] = '\r';
    m_buffer[m_used++] = '\n';
}

std::unique_ptr<InputFile> SpillFile::finish()
{
    flush();
    m_buffer.reset();
    return std::make_unique<InputFile>(std::exchange(m_fd, -1), m_shownPath);
}

void SpillFile::flush()
{
    writeAll(m_buffer.get(), m_used);
    m_used = 0;
}

void SpillFile::writeAll(const char* data, std::size_t size)
{
    writeAllTo(m_fd, data, size, m_shownPath);
}

void writeChunk(const char* data, const SortedChunk& chunk, SortedOutput& output)
{
    const Record* records = chunk.records;
    std::string_view previous;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        if (i + 16 < chunk.count)
            __builtin_prefetch(data + records[i + 16].off);
        const std::string_view line(data + records[i].off, records[i].len);
        output.addStable(line, previous, i > 0);
        previous = line;
    }
}

void writeChunk(const char* data, const SortedChunk& chunk, SpillFile& run)
{
    const Record* records = chunk.records;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        if (i + 16 < chunk.count)
            __builtin_prefetch(data + records[i + 16].off);
        run.add(std::string_view(data + records[i].off, records[i].len));
    }
}

void writeFoldedChunk(const char* data, SortedChunk& chunk, SortedOutput& output, unsigned workers)
{
    Record* records = chunk.records;
    std::size_t kept = 0;
    std::string_view first;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        const std::string_view line(data + records[i].off, records[i].len);
        if (kept > 0 && compareFolded(line, first) == 0) {
            output.addDuplicate(line);
            continue;
        }
        first = line;
        records[kept++] = records[i];
    }
    sortRecords(data, records, kept, workers);
    for (std::size_t i = 0; i < kept; ++i) {
        if (i + 16 < kept)
            __builtin_prefetch(data + records[i + 16].off);
        output.addDistinct(std::string_view(data + records[i].off, records[i].len));
    }
}

namespace {

// Of lines merged with letter case ignored, the first of each group into kept and the others into the duplicates.
class FoldedSplit
{
public:
    FoldedSplit(SortedOutput& output, SpillFile& kept)
        : m_output(output)
        , m_kept(kept)
    {
    }
    void add(std::string_view line)
    {
        if (m_hasFirst && compareFolded(line, m_first) == 0) {
            m_output.addDuplicate(line);
            return;
        }
        m_kept.add(line);
        m_first.assign(line.data(), line.size());
        m_hasFirst = true;
    }

private:
    SortedOutput& m_output;
    SpillFile& m_kept;
    std::string m_first;
    bool m_hasFirst = false;
};

// With fold, lines are compared with letter case ignored and equal ones come from the earlier run first.
template <class Sink>
void mergeInto(
    std::vector<PendingRun>&& runs, Sink& sink, const SortKey& key, std::size_t bufferSize, bool fold = false)
{
    struct Cursor
    {
        std::unique_ptr<InputFile> file;
        std::unique_ptr<LineReader> reader;
        std::string_view line;
        // The first eight bytes of the compared text as a number, where the key starts at the line's start: most
        // lines differ there, so most comparisons end without a call. 0 otherwise.
        std::uint64_t head = 0;
    };
    const bool byHead = fold || key.start <= 1;
    const auto setHead = [&](Cursor& c) {
        if (byHead) {
            const std::uint64_t head = loadKey(c.line.data(), c.line.size());
            c.head = fold ? foldWord(head) : head;
        }
    };
    std::vector<Cursor> cursors;
    cursors.reserve(runs.size());
    for (auto& run : runs) {
        Cursor c;
        c.file = std::move(run.file);
        // A run starts with whatever line sorted first, which may well begin with the bytes of a byte-order mark.
        c.reader = std::make_unique<LineReader>(*c.file, bufferSize, ByteOrderMark::Keep);
        if (c.reader->next(c.line)) {
            setHead(c);
            cursors.push_back(std::move(c));
        }
    }
    const auto greater = [&](std::size_t x, std::size_t y) {
        const Cursor& a = cursors[x];
        const Cursor& b = cursors[y];
        if (a.head != b.head)
            return a.head > b.head;
        if (!fold)
            return compareLines(a.line, b.line, key) > 0;
        const int c = compareFolded(a.line, b.line);
        return c > 0 || (c == 0 && x > y);
    };
    // A binary heap of cursor indices, smallest line on top; the top is put in its place again after each line.
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < cursors.size(); ++i)
        heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), greater);
    const auto siftDownTop = [&] {
        const std::size_t n = heap.size();
        for (std::size_t i = 0;;) {
            std::size_t least = i;
            const std::size_t left = 2 * i + 1;
            if (left < n && greater(heap[least], heap[left]))
                least = left;
            if (left + 1 < n && greater(heap[least], heap[left + 1]))
                least = left + 1;
            if (least == i)
                return;
            std::swap(heap[i], heap[least]);
            i = least;
        }
    };
    while (!heap.empty()) {
        const std::size_t top = heap.front();
        sink.add(cursors[top].line);
        if (cursors[top].reader->next(cursors[top].line)) {
            setHead(cursors[top]);
        } else {
            cursors[top].reader.reset();
            cursors[top].file.reset();
            heap.front() = heap.back();
            heap.pop_back();
        }
        siftDownTop();
    }
}

} // namespace

void mergeRuns(std::vector<PendingRun> runs, SortedOutput& output, const SortKey& key, std::size_t bufferSize)
{
    mergeInto(std::move(runs), output, key, bufferSize);
}

void mergeFoldedRuns(std::vector<PendingRun> runs, SortedOutput& output, SpillFile& kept, std::size_t bufferSize)
{
    FoldedSplit split(output, kept);
    mergeInto(std::move(runs), split, SortKey {}, bufferSize, true);
}

void mergeLastRuns(std::vector<PendingRun>& runs, std::size_t count, const std::string& folder,
    const ExternalSorterParams& params, std::size_t bufferSize)
{
    std::vector<PendingRun> group(
        std::make_move_iterator(runs.end() - static_cast<std::ptrdiff_t>(count)), std::make_move_iterator(runs.end()));
    runs.resize(runs.size() - count);
    unsigned level = 0;
    for (const auto& run : group)
        level = std::max(level, run.level);
    SpillFile merged(folder, params.outputPath);
    mergeInto(std::move(group), merged, params.key, bufferSize, params.ignoreCase);
    runs.push_back({ merged.finish(), level + 1 });
}

} // namespace quillmark::core::sorting
