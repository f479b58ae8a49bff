// SPDX-License-Identifier: MIT
#include "core/sorter_runs.h"

#include "core/cleanup.h"
#include "core/error.h"
#include "core/merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdlib.h>
#include <thread>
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

void SortedOutput::appendPart(InputFile& distinct, std::int64_t written, InputFile& duplicates, std::int64_t copies)
{
    // Straight from file to file, in the kernel where it will.
    std::vector<char> block(kReadBufferSize);
    const auto append = [&](InputFile& part, OutputFile& to) {
        to.flush();
        copyToDescriptor(part, to.descriptor(), to.path(), block, [](std::size_t) {});
    };
    append(distinct, m_output);
    append(duplicates, m_duplicates);
    m_result.written += written;
    m_result.duplicates += copies;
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
    m_flushed += size;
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

std::uint64_t writeChunk(const char* data, const SortedChunk& chunk, SpillFile& run, std::size_t split)
{
    const Record* records = chunk.records;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        if (i == split)
            offset = run.size();
        if (i + 16 < chunk.count)
            __builtin_prefetch(data + records[i + 16].off);
        run.add(std::string_view(data + records[i].off, records[i].len));
    }
    return split < chunk.count ? offset : run.size();
}

void writeFoldedChunk(const char* data, SortedChunk& chunk, SortedOutput& output, unsigned workers)
{
    Record* records = chunk.records;
    std::size_t kept = 0;
    std::string_view first;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        const std::string_view line(data + records[i].off, records[i].len);
        if (kept > 0 && line.size() == first.size() && compareFolded(line, first) == 0) {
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
        // Lowering letters keeps the length: lines of other lengths differ without a look at their bytes.
        if (m_hasFirst && line.size() == m_first.size() && compareFolded(line, m_first) == 0) {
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

// A whole run read line by line from its start, for the merges.
class RunSource
{
public:
    RunSource(std::unique_ptr<InputFile> file, std::size_t bufferSize)
        : m_file(std::move(file))
        // A run starts with whatever line sorted first, which may well begin with the bytes of a byte-order mark.
        , m_reader(std::make_unique<LineReader>(*m_file, bufferSize, ByteOrderMark::Keep))
    {
    }
    bool next(std::string_view& line) { return m_reader->next(line); }
    // Closes the run once it is used up.
    void release()
    {
        m_reader.reset();
        m_file.reset();
    }

private:
    std::unique_ptr<InputFile> m_file;
    std::unique_ptr<LineReader> m_reader;
};

// The bytes [begin, end) of a run, read at their offsets so that two of them may read one run's descriptor at the
// same time. A run holds non-empty lines each ended by CR LF, as SpillFile writes them, and is cut at a line's start.
class RangeSource
{
public:
    RangeSource(const InputFile& file, std::uint64_t begin, std::uint64_t end, std::size_t bufferSize)
        : m_file(&file)
        , m_offset(begin)
        , m_end(end)
        , m_buffer(std::max<std::size_t>(bufferSize, 64))
    {
    }
    bool next(std::string_view& line)
    {
        for (;;) {
            const char* start = m_buffer.data() + m_pos;
            if (const void* lf = std::memchr(start, '\n', m_filled - m_pos)) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
                line = std::string_view(start, length > 0 ? length - 1 : 0);
                m_pos += length + 1;
                return true;
            }
            if (m_offset >= m_end)
                return false;
            refill();
        }
    }
    void release() { m_buffer = std::vector<char>(); }

private:
    // Keeps the unread bytes, making room for more (a line longer than the buffer doubles it), and reads on.
    void refill()
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_filled - m_pos);
        m_filled -= m_pos;
        m_pos = 0;
        if (m_filled == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size() - m_filled, m_end - m_offset));
        const ssize_t got
            = ::pread(m_file->descriptor(), m_buffer.data() + m_filled, want, static_cast<off_t>(m_offset));
        if (got < 0 && errno == EINTR)
            return;
        if (got < 0)
            throwErrno(m_file->path());
        if (got == 0)
            throw IoError(m_file->path(), std::make_error_code(std::errc::io_error));
        m_offset += static_cast<std::uint64_t>(got);
        m_filled += static_cast<std::size_t>(got);
    }

    const InputFile* m_file;
    std::uint64_t m_offset;
    std::uint64_t m_end;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_filled = 0;
};

// The order of two lines whose heads (see mergeSources) are equal.
int compareAfterHeads(std::string_view a, std::string_view b, const SortKey& key, bool byHead, bool fold)
{
    if (!byHead)
        return compareLines(a, b, key);
    // Equal heads: the texts agree on their first eight bytes, or up to the shorter one's end.
    return compareTails(a, b, std::min({ std::size_t(8), a.size(), b.size() }), fold);
}

// Puts the top of a binary heap, smallest on top by greater, in its place again.
template <class Greater> void siftDownTop(std::vector<std::size_t>& heap, const Greater& greater)
{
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
}

// Merges the sources' lines into sink, smallest first. With fold, lines are compared with letter case ignored and
// equal ones come from the earlier source first. Each source is released as soon as it is used up.
template <class Source, class Sink>
void mergeSources(std::vector<Source>& sources, Sink& sink, const SortKey& key, bool fold = false)
{
    struct Cursor
    {
        Source* source;
        std::string_view line;
        // The first eight bytes of the compared text as a number, where the key starts at the line's start: most
        // lines differ there, so most comparisons end without a call. 0 otherwise.
        std::uint64_t head = 0;
    };
    const bool byHead = fold || key.start <= 1;
    const auto setHead = [&](Cursor& c) {
        if (byHead)
            c.head = loadKey(c.line.data(), c.line.size(), fold);
    };
    std::vector<Cursor> cursors;
    cursors.reserve(sources.size());
    for (auto& source : sources) {
        Cursor c { &source, {}, 0 };
        if (source.next(c.line)) {
            setHead(c);
            cursors.push_back(c);
        } else {
            source.release();
        }
    }
    const auto greater = [&](std::size_t x, std::size_t y) {
        const Cursor& a = cursors[x];
        const Cursor& b = cursors[y];
        if (a.head != b.head)
            return a.head > b.head;
        const int c = compareAfterHeads(a.line, b.line, key, byHead, fold);
        return c > 0 || (fold && c == 0 && x > y);
    };
    // A binary heap of cursor indices, smallest line on top; the top is put in its place again after each line.
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < cursors.size(); ++i)
        heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), greater);
    while (!heap.empty()) {
        const std::size_t top = heap.front();
        sink.add(cursors[top].line);
        if (cursors[top].source->next(cursors[top].line)) {
            setHead(cursors[top]);
        } else {
            cursors[top].source->release();
            heap.front() = heap.back();
            heap.pop_back();
        }
        siftDownTop(heap, greater);
    }
}

// With fold, lines are compared with letter case ignored and equal ones come from the earlier run first.
template <class Sink>
void mergeInto(
    std::vector<PendingRun>&& runs, Sink& sink, const SortKey& key, std::size_t bufferSize, bool fold = false)
{
    std::vector<RunSource> sources;
    sources.reserve(runs.size());
    for (auto& run : runs)
        sources.emplace_back(std::move(run.file), bufferSize);
    mergeSources(sources, sink, key, fold);
}

// The second part of a merge on two threads: distinct lines and further copies into runs of their own.
class PartOutput
{
public:
    PartOutput(const std::string& folder, const std::string& shownPath)
        : distinct(folder, shownPath)
        , duplicates(folder, shownPath)
    {
    }
    void add(std::string_view line)
    {
        if (m_hasLast && line == std::string_view(m_last)) {
            duplicates.add(line);
            ++copies;
            return;
        }
        distinct.add(line);
        ++written;
        m_last.assign(line.data(), line.size());
        m_hasLast = true;
    }

    SpillFile distinct;
    SpillFile duplicates;
    std::int64_t written = 0;
    std::int64_t copies = 0;

private:
    std::string m_last;
    bool m_hasLast = false;
};

} // namespace

void mergeRuns(std::vector<PendingRun> runs, SortedOutput& output, const SortKey& key, std::size_t bufferSize)
{
    mergeInto(std::move(runs), output, key, bufferSize);
}

void mergeRunsInTwo(std::vector<PendingRun>& runs, SortedOutput& output, const SortKey& key, std::size_t bufferSize,
    const std::string& folder, const std::string& shownPath)
{
    std::vector<RangeSource> first, second;
    first.reserve(runs.size());
    second.reserve(runs.size());
    for (const auto& run : runs) {
        const auto size = static_cast<std::uint64_t>(run.file->size());
        first.emplace_back(*run.file, 0, run.split, bufferSize);
        second.emplace_back(*run.file, run.split, size, bufferSize);
    }
    PartOutput part(folder, shownPath);
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            mergeSources(second, part, key);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        mergeSources(first, output, key);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failure)
        std::rethrow_exception(failure);
    const std::unique_ptr<InputFile> distinct = part.distinct.finish();
    const std::unique_ptr<InputFile> duplicates = part.duplicates.finish();
    output.appendPart(*distinct, part.written, *duplicates, part.copies);
    runs.clear();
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
