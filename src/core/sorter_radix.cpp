// SPDX-License-Identifier: MIT
#include "core/sorter_radix.h"

#include "core/item_set.h"

#include <atomic>
#include <bit>
#include <exception>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::core::sorting {

namespace {

constexpr std::size_t kSmallGroup = 24;

// The in-memory sort of one chunk. The sort text of a line is the line itself when the key starts at the
// first byte (the order is then plain line order) and the key bytes otherwise, ties broken by the line.
class ChunkSorter
{
public:
    // With fold, the sort text is the whole line with its capitals lowered, and records of equal sort texts keep
    // the order of their lines in the buffer.
    ChunkSorter(const char* base, const SortKey& key, bool fold = false)
        : m_base(base)
        , m_key(key)
        , m_wholeLine(fold || key.start <= 1)
        , m_fold(fold)
    {
    }

    std::string_view line(const Record& r) const { return { m_base + r.off, r.len }; }

    std::string_view sortText(const Record& r) const { return m_wholeLine ? line(r) : keyOf(line(r), m_key); }

    std::uint64_t keyAt(const Record& r, std::size_t offset) const
    {
        const std::string_view text = sortText(r);
        if (offset >= text.size())
            return 0;
        return loadKey(text.data() + offset, text.size() - offset, m_fold);
    }

    // Full order for records whose sort texts agree before offset and whose keys hold the bytes at offset.
    bool less(const Record& a, const Record& b, std::size_t offset) const
    {
        if (a.key != b.key)
            return a.key < b.key;
        const std::string_view ta = sortText(a), tb = sortText(b);
        const std::size_t from = std::min({ offset + 8, ta.size(), tb.size() });
        if (const int c = compareTails(ta, tb, from, m_fold))
            return c < 0;
        if (m_fold)
            return a.off < b.off;
        return !m_wholeLine && compareBytes(line(a), line(b)) < 0;
    }

    void insertionSort(Record* a, std::size_t n, std::size_t offset) const
    {
        for (std::size_t i = 1; i < n; ++i) {
            const Record value = a[i];
            std::size_t j = i;
            while (j > 0 && less(value, a[j - 1], offset)) {
                a[j] = a[j - 1];
                --j;
            }
            a[j] = value;
        }
    }

    // Sorts records that agree on the sort text before offset and on the key's bytes before bytePos.
    void sort(Record* a, std::size_t n, unsigned bytePos, std::size_t offset) const
    {
        for (;;) {
            if (n <= 1)
                return;
            if (bytePos == 8) {
                // Every key here is equal: the texts that end within these eight bytes come first, the rest go
                // on with their next eight bytes. Small groups too: each line is then read once for its next
                // eight bytes, where comparing them pair by pair would read both lines' tails again and again.
                const std::size_t ended = sortEnded(a, n, offset + 8);
                a += ended;
                n -= ended;
                offset += 8;
                reloadKeys(a, n, offset);
                bytePos = 0;
                continue;
            }
            if (n <= kSmallGroup) {
                insertionSort(a, n, offset);
                return;
            }
            const unsigned shift = 56 - 8 * bytePos;
            std::size_t count[256] = {};
            for (std::size_t i = 0; i < n; ++i)
                ++count[(a[i].key >> shift) & 0xFF];
            if (count[(a[0].key >> shift) & 0xFF] == n) {
                ++bytePos; // one bucket only: nothing to move at this byte
                continue;
            }
            distribute(a, count, shift);
            std::size_t start = 0;
            for (const std::size_t inBucket : count) {
                if (inBucket > 1)
                    sort(a + start, inBucket, bytePos + 1, offset);
                start += inBucket;
            }
            return;
        }
    }

    // Moves every record into the bucket of its key's byte at shift, in place; count holds each bucket's size.
    static void distribute(Record* a, const std::size_t (&count)[256], unsigned shift)
    {
        std::size_t head[256], tail[256];
        std::size_t sum = 0;
        for (unsigned b = 0; b < 256; ++b) {
            head[b] = sum;
            sum += count[b];
            tail[b] = sum;
        }
        for (unsigned b = 0; b < 256; ++b) {
            while (head[b] < tail[b]) {
                Record value = a[head[b]];
                unsigned d = (value.key >> shift) & 0xFF;
                while (d != b) {
                    std::swap(value, a[head[d]++]);
                    d = (value.key >> shift) & 0xFF;
                }
                a[head[b]++] = value;
            }
        }
    }

private:
    // Each record's key set to the eight bytes of its sort text at offset; the lines are fetched a few records
    // ahead, as they lie anywhere in the chunk.
    void reloadKeys(Record* a, std::size_t n, std::size_t offset) const
    {
        constexpr std::size_t ahead = 8;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + ahead < n)
                __builtin_prefetch(m_base + a[i + ahead].off + offset);
            a[i].key = keyAt(a[i], offset);
        }
    }

    // Of records with equal keys, those whose sort texts end by end: they are beginnings of the others, so they
    // are put first, in order. Returns how many there are.
    std::size_t sortEnded(Record* a, std::size_t n, std::size_t end) const
    {
        Record* rest = std::partition(a, a + n, [&](const Record& r) { return sortText(r).size() <= end; });
        if (m_fold) {
            std::sort(a, rest,
                [](const Record& x, const Record& y) { return x.len != y.len ? x.len < y.len : x.off < y.off; });
        } else if (m_wholeLine) {
            std::sort(a, rest, [](const Record& x, const Record& y) { return x.len < y.len; });
        } else {
            std::sort(a, rest, [&](const Record& x, const Record& y) {
                const std::size_t lx = sortText(x).size(), ly = sortText(y).size();
                if (lx != ly)
                    return lx < ly;
                return compareBytes(line(x), line(y)) < 0;
            });
        }
        return static_cast<std::size_t>(rest - a);
    }

    const char* m_base;
    SortKey m_key;
    bool m_wholeLine;
    bool m_fold;
};

// Calls f(offset, length) for every non-empty line of data[0, n): a line is a run of bytes that are neither CR
// nor LF. Blank lines, and the empty piece between CR and LF, are thereby dropped.
template <class F> void forEachLine(const char* data, std::size_t n, F&& f)
{
    std::size_t start = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
        while (mask) {
            const std::size_t pos = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (pos > start)
                f(start, pos - start);
            start = pos + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            if (i > start)
                f(start, i - start);
            start = i + 1;
        }
    }
    if (n > start)
        f(start, n - start);
}

// Just after the first line end at or past data[from], or n when there is none.
std::size_t splitPoint(const char* data, std::size_t n, std::size_t from)
{
    for (std::size_t i = from; i < n; ++i) {
        if (data[i] == '\r' || data[i] == '\n')
            return i + 1;
    }
    return n;
}

// Runs f(0) .. f(parts-1), the first on this thread. A thread that cannot be started fails the whole like a
// failing part does (std::system_error), once the threads already started have ended.
template <class F> void inParallel(unsigned parts, F&& f)
{
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> others;
    others.reserve(parts);
    const auto joinAll = [&] {
        for (auto& t : others)
            t.join();
    };
    try {
        for (unsigned p = 1; p < parts; ++p)
            others.emplace_back([&, p] {
                try {
                    f(p);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
        f(0);
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

constexpr std::size_t kTopBuckets = 1 << 16;

// The top bucket of a line: the first two bytes of its sort text, zero where it has fewer.
struct TopDigit
{
    const char* data;
    SortKey key;
    bool wholeLine;
    bool fold;

    std::size_t operator()(std::size_t off, std::size_t len) const
    {
        const char* p = data + off;
        std::size_t available = len;
        if (!wholeLine) {
            const std::size_t from = std::min(key.start - 1, len);
            p += from;
            available = std::min(key.length, len - from);
        }
        char b0 = available > 0 ? p[0] : '\0';
        char b1 = available > 1 ? p[1] : '\0';
        if (fold) {
            b0 = foldAscii(b0);
            b1 = foldAscii(b1);
        }
        return (std::size_t(static_cast<unsigned char>(b0)) << 8) | static_cast<unsigned char>(b1);
    }
};

// Where the chunk is cut when it holds more lines than the budget has room for: the start of line maxLines + 1,
// or n.
std::size_t chunkEnd(const char* data, std::size_t n, std::size_t maxLines)
{
    std::size_t found = 0;
    std::size_t cut = n;
    forEachLine(data, n, [&](std::size_t off, std::size_t) {
        if (cut != n)
            return;
        if (found == maxLines)
            cut = off;
        else
            ++found;
    });
    return cut;
}

// The chunk split into parts at line ends, one per worker: parts + 1 bounds.
std::vector<std::size_t> partBounds(const char* data, std::size_t end, unsigned parts)
{
    std::vector<std::size_t> bounds { 0 };
    for (unsigned p = 1; p < parts; ++p) {
        const std::size_t target = std::max(bounds.back(), end / parts * p);
        bounds.push_back(target + splitPoint(data + target, end - target, 0));
    }
    bounds.push_back(end);
    return bounds;
}

// From each part's count of lines per top bucket: where each bucket starts (kTopBuckets + 1 places, the last
// the number of lines). counts becomes each part's next free place in each bucket.
std::vector<std::size_t> bucketStarts(std::vector<std::vector<std::size_t>>& counts)
{
    std::vector<std::size_t> bucketStart(kTopBuckets + 1, 0);
    std::size_t sum = 0;
    for (std::size_t b = 0; b < kTopBuckets; ++b) {
        bucketStart[b] = sum;
        for (auto& part : counts) {
            const std::size_t c = part[b];
            part[b] = sum;
            sum += c;
        }
    }
    bucketStart[kTopBuckets] = sum;
    return bucketStart;
}

// Sorts each top bucket of more than one record: whole buckets are shared out to the workers, largest first.
void sortBuckets(
    const ChunkSorter& sorter, Record* records, const std::vector<std::size_t>& bucketStart, unsigned workers)
{
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < kTopBuckets; ++b) {
        if (bucketStart[b + 1] - bucketStart[b] > 1)
            order.push_back(b);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return bucketStart[x + 1] - bucketStart[x] > bucketStart[y + 1] - bucketStart[y];
    });
    std::atomic<std::size_t> nextBucket { 0 };
    inParallel(workers, [&](unsigned) {
        for (std::size_t i = nextBucket.fetch_add(1, std::memory_order_relaxed); i < order.size();
             i = nextBucket.fetch_add(1, std::memory_order_relaxed)) {
            const std::size_t b = order[i];
            sorter.sort(records + bucketStart[b], bucketStart[b + 1] - bucketStart[b], 2, 0);
        }
    });
}

} // namespace

unsigned workerCount(unsigned requested)
{
    if (requested > 0)
        return requested;
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::size_t topDigit(std::string_view line, const SortKey& key, bool fold)
{
    return TopDigit { line.data(), key, fold || key.start <= 1, fold }(0, line.size());
}

std::size_t firstAtDigit(const char* data, const SortedChunk& chunk, const SortKey& key, bool fold, std::size_t digit)
{
    const Record* begin = chunk.records;
    const Record* end = begin + chunk.count;
    const Record* at = std::partition_point(begin, end,
        [&](const Record& r) { return topDigit(std::string_view(data + r.off, r.len), key, fold) < digit; });
    return static_cast<std::size_t>(at - begin);
}

int compareFolded(std::string_view a, std::string_view b)
{
    return compareTails(a, b, 0, true);
}

void sortChunk(SortedChunk& chunk, const char* data, std::size_t n, std::size_t maxLines, const SortKey& key,
    unsigned workers, std::size_t* used, bool fold)
{
    const ChunkSorter sorter(data, key, fold);
    const TopDigit topDigit { data, key, fold || key.start <= 1, fold };
    const std::size_t end = chunkEnd(data, n, maxLines);
    *used = end;

    // Each part counts its lines per top bucket, then places them.
    const unsigned parts = (end > (1 << 20)) ? workers : 1;
    const std::vector<std::size_t> bounds = partBounds(data, end, parts);
    std::vector<std::vector<std::size_t>> counts(parts, std::vector<std::size_t>(kTopBuckets, 0));
    inParallel(parts, [&](unsigned p) {
        auto& mine = counts[p];
        forEachLine(data + bounds[p], bounds[p + 1] - bounds[p],
            [&](std::size_t off, std::size_t len) { ++mine[topDigit(bounds[p] + off, len)]; });
    });
    const std::vector<std::size_t> bucketStart = bucketStarts(counts);
    const std::size_t lines = bucketStart[kTopBuckets];

    chunk.count = lines;
    if (!chunk.block.data() || chunk.capacity < lines) {
        chunk.block = PageBlock();
        chunk.capacity = std::max<std::size_t>(lines, 1);
        chunk.block = PageBlock(chunk.capacity * sizeof(Record));
        chunk.records = reinterpret_cast<Record*>(chunk.block.data());
    }
    Record* records = chunk.records;
    inParallel(parts, [&](unsigned p) {
        auto& next = counts[p];
        const std::size_t base = bounds[p];
        forEachLine(data + base, bounds[p + 1] - base, [&](std::size_t off, std::size_t len) {
            Record r { 0, static_cast<std::uint32_t>(base + off), static_cast<std::uint32_t>(len) };
            r.key = sorter.keyAt(r, 0);
            records[next[topDigit(base + off, len)]++] = r;
        });
    });
    sortBuckets(sorter, records, bucketStart, lines > (1 << 14) ? workers : 1);
}

void sortRecords(const char* data, Record* records, std::size_t count, unsigned workers)
{
    // In place: the records go into buckets by their first byte, and the buckets are shared out to the workers,
    // largest first.
    const ChunkSorter sorter(data, SortKey {});
    std::size_t inBucket[256] = {};
    for (std::size_t i = 0; i < count; ++i) {
        records[i].key = sorter.keyAt(records[i], 0);
        ++inBucket[records[i].key >> 56];
    }
    ChunkSorter::distribute(records, inBucket, 56);
    std::size_t bucketStart[257] = {};
    std::vector<unsigned> order;
    for (unsigned b = 0; b < 256; ++b) {
        bucketStart[b + 1] = bucketStart[b] + inBucket[b];
        if (inBucket[b] > 1)
            order.push_back(b);
    }
    std::sort(order.begin(), order.end(), [&](unsigned x, unsigned y) { return inBucket[x] > inBucket[y]; });
    std::atomic<std::size_t> nextBucket { 0 };
    inParallel(count > (1 << 14) ? std::max(workers, 1u) : 1, [&](unsigned) {
        for (std::size_t i = nextBucket.fetch_add(1, std::memory_order_relaxed); i < order.size();
             i = nextBucket.fetch_add(1, std::memory_order_relaxed))
            sorter.sort(records + bucketStart[order[i]], inBucket[order[i]], 1, 0);
    });
}

} // namespace quillmark::core::sorting
