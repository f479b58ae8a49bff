// SPDX-License-Identifier: MIT
#include "core/substring_index.h"
#include "core/hash.h"

#include <divsufsort.h>
#include <divsufsort64.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillmark::core {

namespace {
constexpr std::size_t kGram = 16;
constexpr std::size_t kBuckets = 256 * 257 + 1;
constexpr std::size_t kWideEntry = 5; // bytes of a wide suffix array entry

// The suffix array's entries by index, in either form.
struct NarrowSuffixes
{
    const std::int32_t* entries;
    std::size_t operator[](std::size_t i) const { return static_cast<std::uint32_t>(entries[i]); }
};
struct WideSuffixes
{
    const unsigned char* entries;
    std::size_t operator[](std::size_t i) const
    {
        const unsigned char* at = entries + i * kWideEntry;
        return std::size_t(at[0]) | std::size_t(at[1]) << 8 | std::size_t(at[2]) << 16 | std::size_t(at[3]) << 24
            | std::size_t(at[4]) << 32;
    }
};

inline std::uint64_t gramHash(const char* bytes)
{
    std::uint64_t first, second;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&second, bytes + 8, sizeof second);
    return (first * 0x9E3779B97F4A7C15ULL) ^ ((second ^ (second >> 29)) * 0xBF58476D1CE4E5B9ULL);
}

// hash scaled to [0, range): its high bits, without a division.
inline std::size_t scaled(std::uint64_t hash, std::size_t range)
{
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * range) >> 64);
}

// A line table entry: the line's start + 1 below this many bits, part of its hash above them.
constexpr unsigned kLineStartBits = 40;
constexpr std::uint64_t kLineStartMask = (std::uint64_t(1) << kLineStartBits) - 1;
constexpr std::size_t kLineStartLimit = kLineStartMask - 1; // lines starting later are left to the suffix array

// The longest piece whose suffix array has 4-byte entries.
constexpr std::size_t kNarrowLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1);
// When the index chooses, a shorter text is one piece built on the calling thread, and a longer one is cut for
// at most this many threads (each piece costs a search of its own for an item that gets that far).
constexpr std::size_t kAutoSplitBytes = std::size_t(4) << 20;
constexpr unsigned kMostAutoPieces = 4;
// The filter is filled in chunks of this many text bytes, and progress is told about as often.
constexpr std::size_t kChunk = std::size_t(1) << 20;
// The share of the build's work given to sorting a byte, against one for filling the filter and one for the line
// table: the suffix sort takes most of the time.
constexpr std::size_t kSortWeight = 16;

inline bool isLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

inline std::size_t bucketOf(const unsigned char* text, std::size_t length, std::size_t at)
{
    return static_cast<std::size_t>(text[at]) * 257 + (at + 1 < length ? text[at + 1] + 1u : 0u);
}

// Where each bucket's suffixes start in the suffix array, and where the last one ends.
template <typename Count> std::unique_ptr<Count[]> bucketStarts(const unsigned char* text, std::size_t length)
{
    std::unique_ptr<Count[]> starts(new Count[kBuckets + 1]());
    for (std::size_t i = 0; i < length; ++i)
        ++starts[bucketOf(text, length, i) + 1];
    for (std::size_t k = 1; k <= kBuckets; ++k)
        starts[k] += starts[k - 1];
    return starts;
}

// What one pass over the text learns before the build.
struct TextCount
{
    std::size_t lines = 0; // lines of two bytes or more
    std::size_t grams = 0; // 16-byte substrings within a line
};

TextCount countText(const unsigned char* bytes, std::size_t length, bool (&present)[256])
{
    TextCount count;
    auto endLine = [&count](std::size_t run) {
        count.lines += run >= 2;
        count.grams += run >= kGram ? run - kGram + 1 : 0;
    };
    std::size_t run = 0;
    for (std::size_t i = 0; i < length; ++i) {
        present[bytes[i]] = true;
        if (isLineEnd(bytes[i])) {
            endLine(run);
            run = 0;
        } else {
            ++run;
        }
    }
    endLine(run);
    return count;
}

// The text cut into `count` runs of whole lines of about equal length, each cut just after a line end; fewer
// when the line ends do not allow as many. Each run as its start and length.
std::vector<std::pair<std::size_t, std::size_t>> cutAtLineEnds(
    const unsigned char* bytes, std::size_t length, std::size_t count)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t begin = 0;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t cut = std::max(begin, static_cast<std::size_t>(static_cast<unsigned __int128>(length) * k / count));
        while (cut < length && !isLineEnd(bytes[cut]))
            ++cut;
        if (cut + 1 >= length)
            break;
        ++cut;
        if (cut > begin) {
            runs.emplace_back(begin, cut - begin);
            begin = cut;
        }
    }
    runs.emplace_back(begin, length - begin);
    return runs;
}

void report(const std::function<void(double)>& progress, double fraction)
{
    if (progress)
        progress(fraction);
}

// A piece whose lines are all this short or shorter has its suffixes sorted only as far as their line's end, which
// is all an item without a line end can be compared with; a piece with a longer line is sorted in full. The bound
// keeps the depth of that sort, and so its worst case, small.
constexpr std::size_t kBoundedLineLimit = 256;
// Bytes of a suffix a sort key holds.
constexpr unsigned kKeyBytes = 7;
// Shorter ranges are sorted by insertion.
constexpr std::size_t kInsertionRange = 32;

// The suffix at `at` of a piece sorted only to line ends: up to seven of its bytes before its line end (or the
// piece's end), first byte highest, then zeros, and how many there are in the low byte. Keys compare as the
// suffixes cut at their line ends do, as far as they reach: a shorter suffix that is a prefix of a longer one has
// the lower key. Two suffixes with equal keys of fewer than seven bytes are equal.
inline std::uint64_t lineKey(const unsigned char* text, std::size_t length, std::size_t at)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::size_t available = length - at;
    std::uint64_t word = 0; // the bytes in order, first byte lowest
    if (available >= sizeof word) {
        std::memcpy(&word, text + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
    } else {
        for (std::size_t k = 0; k < available; ++k)
            word |= std::uint64_t(text[at + k]) << (8 * k);
    }
    // The lowest flagged byte of each test is an exact hit (a false flag only ever stands above a true one).
    auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t ends = zeroBytes(word ^ ('\r' * kOnes)) | zeroBytes(word ^ ('\n' * kOnes));
    const std::size_t toEnd = ends != 0 ? static_cast<std::size_t>(__builtin_ctzll(ends)) / 8 : sizeof word;
    const std::size_t kept = std::min({ toEnd, available, std::size_t(kKeyBytes) });
    if (kept == 0)
        return 0;
    return (__builtin_bswap64(word) & (~std::uint64_t(0) << (64 - 8 * kept))) | kept;
}

bool hasLineEnd(std::string_view item)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    std::size_t at = 0;
    for (; at + 8 <= item.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, item.data() + at, sizeof word);
        if ((zeroBytes(word ^ ('\r' * kOnes)) | zeroBytes(word ^ ('\n' * kOnes))) != 0)
            return true;
    }
    for (; at < item.size(); ++at) {
        if (isLineEnd(static_cast<unsigned char>(item[at])))
            return true;
    }
    return false;
}

// The suffix array of a piece whose lines are at most kBoundedLineLimit long, sorted as the suffixes cut at their
// line ends compare; only the suffixes with two bytes or more before their line end are in it. bucketStart holds
// where each first two bytes start (see Piece); first the suffixes are put into those buckets in text order, then
// each bucket is sorted by keys of seven bytes at a time with a most-significant-byte-first radix sort in place.
template <typename Position> class BoundedSort
{
public:
    BoundedSort(const unsigned char* text, std::size_t length)
        : m_text(text)
        , m_length(length)
    {
    }

    // False, with the suffix array left unfinished, when the sort goes deeper than its budget (many long equal
    // runs of bytes, such as lines repeated over and over): the full sort is then the quicker.
    template <typename Count> bool sort(Position* suffixes, const Count* bucketStart)
    {
        m_deepBudget = kDeepKeysAtLeast + kDeepKeysPerSuffix * bucketStart[kBuckets];
        try {
            sortBuckets(suffixes, bucketStart);
        } catch (const TooDeep&) {
            return false;
        }
        return true;
    }

private:
    struct TooDeep
    {
    };
    // The keys read past the first seven bytes that a sort may take: at least this many, and this many for each
    // suffix (a list of addresses takes well under one).
    static constexpr std::size_t kDeepKeysAtLeast = std::size_t(1) << 20;
    static constexpr std::size_t kDeepKeysPerSuffix = 2;

    // The buckets are filled and sorted a group of consecutive buckets at a time, each group holding at most about a
    // (1 / kKeyGroups) share of the suffixes (or the largest bucket). One pass over the text puts each suffix into
    // its group's part of the suffix array, in text order; then each group's suffixes, read in that order (so the
    // text is read ascending, not at random places), go to their buckets with their first keys beside them.
    static constexpr std::size_t kKeyGroups = 32;

    template <typename Count> void sortBuckets(Position* suffixes, const Count* bucketStart)
    {
        const std::size_t total = bucketStart[kBuckets];
        std::size_t largest = 0;
        for (std::size_t k = 0; k < kBuckets; ++k)
            largest = std::max<std::size_t>(largest, bucketStart[k + 1] - bucketStart[k]);
        const std::size_t groupLimit = std::max<std::size_t>({ largest, total / kKeyGroups, 1 });
        // Each group as its first bucket; groupOf[bucket] is the bucket's group.
        std::vector<std::size_t> groupFirst;
        std::unique_ptr<std::uint16_t[]> groupOf(new std::uint16_t[kBuckets]);
        for (std::size_t first = 0; first < kBuckets;) {
            std::size_t last = first + 1;
            while (last < kBuckets && bucketStart[last + 1] - bucketStart[first] <= groupLimit)
                ++last;
            std::fill(groupOf.get() + first, groupOf.get() + last, static_cast<std::uint16_t>(groupFirst.size()));
            groupFirst.push_back(first);
            first = last;
        }
        groupFirst.push_back(kBuckets);
        {
            std::vector<std::size_t> groupNext(groupFirst.size());
            for (std::size_t g = 0; g < groupFirst.size(); ++g)
                groupNext[g] = bucketStart[groupFirst[g]];
            for (std::size_t at = 0; at + 1 < m_length; ++at) {
                if (!isLineEnd(m_text[at]) && !isLineEnd(m_text[at + 1]))
                    suffixes[groupNext[groupOf[bucketOf(m_text, m_length, at)]]++] = static_cast<Position>(at);
            }
        }
        groupOf.reset();
        m_keys.reset(new std::uint64_t[groupLimit]);
        std::unique_ptr<Position[]> positions(new Position[groupLimit]);
        std::unique_ptr<std::size_t[]> next(new std::size_t[kBuckets]);
        for (std::size_t k = 0; k < kBuckets; ++k)
            next[k] = bucketStart[k];
        for (std::size_t g = 0; g + 1 < groupFirst.size(); ++g) {
            const std::size_t first = groupFirst[g];
            const std::size_t last = groupFirst[g + 1];
            const std::size_t base = bucketStart[first];
            const std::size_t size = bucketStart[last] - base;
            std::copy_n(suffixes + base, size, positions.get());
            std::uint64_t* keys = m_keys.get();
            for (std::size_t i = 0; i < size; ++i) {
                const std::size_t at = positions[i];
                const std::size_t to = next[bucketOf(m_text, m_length, at)]++;
                suffixes[to] = static_cast<Position>(at);
                keys[to - base] = lineKey(m_text, m_length, at + 2);
            }
            for (std::size_t k = first; k < last; ++k) {
                const std::size_t count = bucketStart[k + 1] - bucketStart[k];
                if (count >= 2)
                    sortKeys(suffixes + bucketStart[k], keys + (bucketStart[k] - base), count, 2, 56);
            }
        }
        m_keys.reset();
    }

    // Sorts range[0, size), whose suffixes agree in their first `depth` bytes, using keys[0, size).
    void sortFrom(Position* range, std::uint64_t* keys, std::size_t size, std::size_t depth)
    {
        if (depth > 2) {
            m_deepKeys += size;
            if (m_deepKeys > m_deepBudget)
                throw TooDeep {};
        }
        constexpr std::size_t kAhead = 64;
        for (std::size_t i = 0; i < size; ++i) {
            if (i + kAhead < size)
                __builtin_prefetch(m_text + range[i + kAhead] + depth);
            keys[i] = lineKey(m_text, m_length, range[i] + depth);
        }
        sortKeys(range, keys, size, depth, 56);
    }

    // Sorts range[0, size) by its keys (taken `depth` bytes into the suffixes), whose bytes above `shift` agree.
    void sortKeys(Position* range, std::uint64_t* keys, std::size_t size, std::size_t depth, unsigned shift)
    {
        for (;;) {
            if (size < kInsertionRange) {
                sortFew(range, keys, size, depth);
                return;
            }
            std::size_t count[256] = {};
            for (std::size_t i = 0; i < size; ++i)
                ++count[(keys[i] >> shift) & 0xFF];
            const std::size_t first = (keys[0] >> shift) & 0xFF;
            if (count[first] == size) {
                // One byte for all: on to the next, or the next seven bytes once the whole keys agree.
                if (shift > 0) {
                    shift -= 8;
                } else if (first == kKeyBytes) {
                    sortFrom(range, keys, size, depth + kKeyBytes);
                    return;
                } else {
                    return; // equal suffixes
                }
                continue;
            }
            spread(range, keys, shift, count);
            std::size_t begin = 0;
            for (std::size_t b = 0; b < 256; begin += count[b], ++b) {
                if (count[b] < 2)
                    continue;
                if (shift > 0)
                    sortKeys(range + begin, keys + begin, count[b], depth, shift - 8);
                else if (b == kKeyBytes)
                    sortFrom(range + begin, keys + begin, count[b], depth + kKeyBytes);
            }
            return;
        }
    }

    // Puts range[0, size) in order of the key byte at shift, in place, count[b] holding how many have byte b.
    static void spread(Position* range, std::uint64_t* keys, unsigned shift, const std::size_t (&count)[256])
    {
        std::size_t next[256];
        std::size_t end[256];
        std::size_t at = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        for (std::size_t b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                std::uint64_t key = keys[next[b]];
                Position position = range[next[b]];
                std::size_t digit = (key >> shift) & 0xFF;
                // Carry the entry to its bucket, taking the one there along, until one belongs in bucket b.
                while (digit != b) {
                    const std::size_t to = next[digit]++;
                    std::swap(key, keys[to]);
                    std::swap(position, range[to]);
                    digit = (key >> shift) & 0xFF;
                }
                keys[next[b]] = key;
                range[next[b]] = position;
                ++next[b];
            }
        }
    }

    // A short range: sorted by insertion, then each run of equal keys that reach seven bytes on to the next seven.
    void sortFew(Position* range, std::uint64_t* keys, std::size_t size, std::size_t depth)
    {
        for (std::size_t i = 1; i < size; ++i) {
            const std::uint64_t key = keys[i];
            const Position position = range[i];
            std::size_t j = i;
            for (; j > 0 && keys[j - 1] > key; --j) {
                keys[j] = keys[j - 1];
                range[j] = range[j - 1];
            }
            keys[j] = key;
            range[j] = position;
        }
        for (std::size_t begin = 0; begin < size;) {
            std::size_t end = begin + 1;
            while (end < size && keys[end] == keys[begin])
                ++end;
            if (end - begin >= 2 && (keys[begin] & 0xFF) == kKeyBytes)
                sortFrom(range + begin, keys + begin, end - begin, depth + kKeyBytes);
            begin = end;
        }
    }

    const unsigned char* m_text;
    std::size_t m_length;
    std::unique_ptr<std::uint64_t[]> m_keys;
    std::size_t m_deepKeys = 0;
    std::size_t m_deepBudget = 0;
};

// How many suffixes with two bytes or more before their line end start with each first two bytes, as the start of
// each bucket (see Piece); nothing when the piece has a line longer than kBoundedLineLimit.
template <typename Count> std::unique_ptr<Count[]> boundedBucketStarts(const unsigned char* text, std::size_t length)
{
    std::unique_ptr<Count[]> starts(new Count[kBuckets + 1]());
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < length; ++at) {
        if (isLineEnd(text[at])) {
            lineStart = at + 1;
            continue;
        }
        if (at - lineStart >= kBoundedLineLimit)
            return nullptr;
        if (at + 1 < length && !isLineEnd(text[at + 1]))
            ++starts[bucketOf(text, length, at) + 1];
    }
    for (std::size_t k = 1; k <= kBuckets; ++k)
        starts[k] += starts[k - 1];
    return starts;
}

// How a suffix of available bytes compares with an item: below 0 when it sorts before the item, 0 when the item is
// a prefix of it, above 0 when it sorts after. toLineEnd: the suffix ends at its first line end (which the item,
// holding none, never matches), as in a piece sorted only to line ends.
inline int compareSuffix(
    const unsigned char* suffix, std::size_t available, const unsigned char* item, std::size_t size, bool toLineEnd)
{
    const std::size_t compared = std::min(available, size);
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= compared; at += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, suffix + at, sizeof a);
            std::memcpy(&b, item + at, sizeof b);
            if (a != b) {
                at += static_cast<std::size_t>(__builtin_ctzll(a ^ b)) / 8;
                break;
            }
        }
    }
    while (at < compared && suffix[at] == item[at])
        ++at;
    if (at == compared)
        return compared < size ? -1 : 0;
    if (toLineEnd && isLineEnd(suffix[at]))
        return -1;
    return suffix[at] < item[at] ? -1 : 1;
}
} // namespace

void* allocateScattered(std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes >= 2 * kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr)
            (void)madvise(block, rounded, MADV_HUGEPAGE); // only advice: ordinary pages serve as well
        return block;
    }
#endif
    return std::malloc(std::max<std::size_t>(bytes, 1));
}

// The build's work as tasks taken in turn by the threads: each piece's sort (longest first), the line table, then
// the filter's chunks. Progress and the stop are handled on the calling thread, one report for each step done.
class SubstringIndex::Build
{
public:
    Build(SubstringIndex& index, bool wide, const std::function<void(double)>& progress)
        : m_index(index)
        , m_wide(wide)
        , m_progress(progress)
        , m_tasks(
              index.m_pieces.size() + 1 + (index.m_filter.empty() ? 0 : (index.m_text.size() + kChunk - 1) / kChunk))
        , m_totalWork(static_cast<double>(index.m_text.size()) * (kSortWeight + 2))
    {
    }

    void run(unsigned threads)
    {
        if (threads <= 1) {
            // On this thread alone: each step is told as soon as it is done.
            for (std::size_t task = 0; task < m_tasks; ++task) {
                runTask(task);
                reportSteps();
            }
            return;
        }
        std::vector<std::jthread> workers; // joined on the way out, whichever way that is
        try {
            for (unsigned t = 0; t < threads && t < m_tasks; ++t)
                workers.emplace_back([this] { work(); });
            std::unique_lock lock(m_mutex);
            while (m_finished < m_tasks && !m_error) {
                m_changed.wait(lock, [this] { return m_steps != m_reported || m_finished == m_tasks || m_error; });
                lock.unlock();
                reportSteps();
                lock.lock();
            }
            if (m_error)
                std::rethrow_exception(m_error);
        } catch (...) {
            m_stopped = true; // no new task is taken; the ones under way finish before the threads are joined
            throw;
        }
        reportSteps();
    }

private:
    void work()
    {
        for (;;) {
            const std::size_t task = m_next.fetch_add(1);
            if (task >= m_tasks || m_stopped)
                return;
            try {
                runTask(task);
            } catch (...) {
                m_stopped = true;
                const std::lock_guard lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
                m_changed.notify_all();
                return;
            }
            const std::lock_guard lock(m_mutex);
            ++m_finished;
            m_changed.notify_all();
        }
    }

    void runTask(std::size_t task)
    {
        const std::size_t pieces = m_index.m_pieces.size();
        if (task < pieces) {
            Piece& piece = m_index.m_pieces[task];
            m_index.sortPiece(piece, m_wide);
            step(piece.length * kSortWeight);
        } else if (task == pieces) {
            std::size_t told = 0;
            m_index.buildLines([this, &told](std::size_t done) {
                step(done - told);
                told = done;
            });
            step(m_index.m_text.size() - told);
        } else {
            const std::size_t begin = (task - pieces - 1) * kChunk;
            const std::size_t end = std::min(begin + kChunk, m_index.m_text.size());
            m_index.fillFilter(begin, end);
            step(end - begin);
        }
    }

    void step(std::size_t work)
    {
        m_doneWork += work;
        const std::lock_guard lock(m_mutex);
        ++m_steps;
        m_changed.notify_all();
    }

    // One report for each step done since the last; called on the building thread.
    void reportSteps()
    {
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                if (m_reported == m_steps)
                    return;
                ++m_reported;
            }
            report(m_progress, std::min(1.0, static_cast<double>(m_doneWork.load()) / m_totalWork));
        }
    }

    SubstringIndex& m_index;
    const bool m_wide;
    const std::function<void(double)>& m_progress;
    const std::size_t m_tasks;
    const double m_totalWork;
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<std::size_t> m_doneWork { 0 };
    std::atomic<bool> m_stopped { false };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_finished = 0; // guarded by m_mutex, like the three below
    std::size_t m_steps = 0;
    std::size_t m_reported = 0;
    std::exception_ptr m_error;
};

SubstringIndex::SubstringIndex(
    std::string_view text, Entries entries, const std::function<void(double)>& progress, unsigned threads)
    : m_text(text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();
    const TextCount count = countText(bytes, length, m_bytePresent);
    if (length < 2) {
        // One byte or none: the byte table answers everything.
        report(progress, 1.0);
        return;
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const bool split = threads != 0 || length >= kAutoSplitBytes;
    std::size_t pieces = threads != 0 ? threads : split ? std::min(cores, kMostAutoPieces) : 1;
    // Pieces short enough for 4-byte entries, as far as the line ends allow.
    pieces = std::max(pieces, (length + kNarrowLimit - 1) / kNarrowLimit);
    for (const auto& [begin, size] : cutAtLineEnds(bytes, length, pieces)) {
        m_pieces.emplace_back();
        m_pieces.back().begin = begin;
        m_pieces.back().length = size;
        m_wide = m_wide || (size >= 2 && (entries == Entries::Wide || size > kNarrowLimit));
    }
    // The longest pieces first, so that the threads finish together.
    std::stable_sort(
        m_pieces.begin(), m_pieces.end(), [](const Piece& a, const Piece& b) { return a.length > b.length; });

    if (count.grams > 0) {
        // Eight bits a gram and one bit a gram: about one bit in eight is set, so an absent gram is seldom
        // mistaken for a present one.
        m_filter.assign((count.grams * 8 + 63) / 64, 0);
        m_filterBits = m_filter.size() * 64;
    }
    // The lines of two bytes or more, for the common case of an address that stands alone on a line of the text,
    // at a load of at most seven tenths; but no more slots than fit in one byte a text byte.
    const std::size_t slots = std::min(count.lines + count.lines * 3 / 7 + 1, length / sizeof(std::uint64_t));
    if (slots >= 2)
        m_lines.assign(slots, 0);

    Build build(*this, entries == Entries::Wide, progress);
    build.run(threads != 0 ? threads : split ? cores : 1);
    report(progress, 1.0);
}

void SubstringIndex::sortPiece(Piece& piece, bool wide)
{
    if (piece.length < 2)
        return; // no item of two bytes or more occurs in it
    if (wide || piece.length > kNarrowLimit)
        sortWide(piece);
    else
        sortNarrow(piece);
}

void SubstringIndex::sortWide(Piece& piece)
{
    // Sorted with 8-byte entries, then packed in place to 5 and the rest handed back.
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data()) + piece.begin;
    const std::size_t length = piece.length;
    if (length >= (std::size_t(1) << (8 * kWideEntry)))
        throw std::bad_alloc(); // a terabyte of text: no machine holds its suffixes
    auto allocate = [&piece](std::size_t entries) {
        piece.suffixes40.reset(static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(entries, 1) * 8)));
        if (!piece.suffixes40)
            throw std::bad_alloc();
        piece.entries = entries;
        return reinterpret_cast<std::uint64_t*>(piece.suffixes40.get());
    };
    if (auto starts = boundedBucketStarts<std::uint64_t>(bytes, length)) {
        piece.bounded = BoundedSort<std::uint64_t>(bytes, length).sort(allocate(starts[kBuckets]), starts.get());
        if (piece.bounded)
            piece.bucketStart64 = std::move(starts);
        else
            piece.suffixes40.reset();
    }
    if (!piece.bounded) {
        static_assert(sizeof(saidx64_t) == 8);
        if (divsufsort64(bytes, reinterpret_cast<saidx64_t*>(allocate(length)), static_cast<saidx64_t>(length)) != 0)
            throw std::bad_alloc(); // its only failure is memory it could not have
        piece.bucketStart64 = bucketStarts<std::uint64_t>(bytes, length);
    }
    unsigned char* sorted = piece.suffixes40.get();
    for (std::size_t i = 0; i < piece.entries; ++i) {
        // Entry i is read before its packed bytes are written, which overlap only entries already read.
        std::uint64_t value;
        std::memcpy(&value, sorted + i * sizeof value, sizeof value);
        for (std::size_t k = 0; k < kWideEntry; ++k)
            sorted[i * kWideEntry + k] = static_cast<unsigned char>(value >> (8 * k));
    }
    if (void* packed = std::realloc(sorted, std::max<std::size_t>(piece.entries, 1) * kWideEntry)) {
        (void)piece.suffixes40.release();
        piece.suffixes40.reset(static_cast<unsigned char*>(packed));
    }
}

void SubstringIndex::sortNarrow(Piece& piece)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data()) + piece.begin;
    const std::size_t length = piece.length;
    auto allocate = [&piece](std::size_t entries) {
        piece.suffixes32.reset(static_cast<std::int32_t*>(allocateScattered(entries * sizeof(std::int32_t))));
        if (!piece.suffixes32)
            throw std::bad_alloc();
        piece.entries = entries;
        return piece.suffixes32.get();
    };
    if (auto starts = boundedBucketStarts<std::uint32_t>(bytes, length)) {
        // The same entries read as unsigned: positions of a narrow piece are below 2^31.
        auto* sorted = reinterpret_cast<std::uint32_t*>(allocate(starts[kBuckets]));
        piece.bounded = BoundedSort<std::uint32_t>(bytes, length).sort(sorted, starts.get());
        if (piece.bounded) {
            piece.bucketStart32 = std::move(starts);
            return;
        }
        piece.suffixes32.reset();
    }
    if (divsufsort(bytes, allocate(length), static_cast<saidx_t>(length)) != 0)
        throw std::bad_alloc();
    piece.bucketStart32 = bucketStarts<std::uint32_t>(bytes, length);
}

void SubstringIndex::fillFilter(std::size_t begin, std::size_t end)
{
    // The bits are set a few dozen at a time, each word asked for as its bit is found: the words are far apart,
    // and a locked update that waits for its word holds up the ones after it.
    constexpr std::size_t kWaiting = 32;
    std::uint64_t waiting[kWaiting];
    std::size_t count = 0;
    auto setWaiting = [this, &waiting, &count] {
        for (std::size_t i = 0; i < count; ++i) {
            std::atomic_ref<std::uint64_t>(m_filter[waiting[i] >> 6])
                .fetch_or(std::uint64_t(1) << (waiting[i] & 63), std::memory_order_relaxed);
        }
        count = 0;
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    const std::size_t length = m_text.size();
    for (std::size_t at = begin; at < end;) {
        std::size_t lineEnd = at;
        while (lineEnd < length && !isLineEnd(bytes[lineEnd]))
            ++lineEnd;
        // The grams that start here and end within the line.
        const std::size_t last = lineEnd >= kGram - 1 ? std::min(end, lineEnd - (kGram - 1)) : 0;
        for (; at < last; ++at) {
            const std::uint64_t bit = scaled(gramHash(m_text.data() + at), m_filterBits);
            __builtin_prefetch(&m_filter[bit >> 6], 1);
            waiting[count++] = bit;
            if (count == kWaiting)
                setWaiting();
        }
        at = std::max(at, lineEnd + 1);
    }
    setWaiting();
}

void SubstringIndex::buildLines(const std::function<void(std::size_t)>& done)
{
    // Once seven slots in ten are taken, the remaining lines are left to the suffix array. In groups: the slots of
    // a few lines are asked for before the first of them is put in.
    constexpr std::size_t kGroup = 16;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    const std::size_t length = m_text.size();
    const std::size_t most = m_lines.size() * 7 / 10;
    std::size_t taken = 0;
    std::size_t told = 0;
    std::size_t begins[kGroup];
    std::size_t ends[kGroup];
    std::uint64_t hashes[kGroup];
    for (std::size_t begin = 0; begin < length && taken < most;) {
        if (begin - told >= kChunk) {
            told = begin;
            done(begin);
        }
        std::size_t group = 0;
        while (group < kGroup && begin < length) {
            std::size_t end = begin;
            while (end < length && !isLineEnd(bytes[end]))
                ++end;
            if (end - begin >= 2 && begin < kLineStartLimit) {
                begins[group] = begin;
                ends[group] = end;
                hashes[group] = bytesHash(m_text.substr(begin, end - begin));
                __builtin_prefetch(&m_lines[scaled(hashes[group], m_lines.size())]);
                ++group;
            }
            begin = end + 1;
        }
        for (std::size_t i = 0; i < group && taken < most; ++i)
            taken += addLine(begins[i], ends[i], hashes[i]);
    }
}

bool SubstringIndex::addLine(std::size_t begin, std::size_t end, std::uint64_t hash)
{
    const std::string_view line = m_text.substr(begin, end - begin);
    const std::size_t slots = m_lines.size();
    std::size_t slot = scaled(hash, slots);
    while (m_lines[slot] != 0 && !lineAt(m_lines[slot], hash, line))
        slot = slot + 1 == slots ? 0 : slot + 1;
    if (m_lines[slot] != 0)
        return false;
    m_lines[slot] = (hash << kLineStartBits) | (begin + 1);
    return true;
}

void SubstringIndex::ScatteredWords::assign(std::size_t size, std::uint64_t value)
{
    m_words.reset(static_cast<std::uint64_t*>(allocateScattered(size * sizeof(std::uint64_t))));
    if (!m_words)
        throw std::bad_alloc();
    std::fill_n(m_words.get(), size, value);
    m_size = size;
}

SubstringIndex::~SubstringIndex() = default;

bool SubstringIndex::sortedToLineEnds() const
{
    return std::all_of(
        m_pieces.begin(), m_pieces.end(), [](const Piece& piece) { return piece.bounded || piece.length < 2; });
}

std::size_t SubstringIndex::memoryBytes() const
{
    std::size_t bytes = m_filter.capacity() * sizeof(std::uint64_t) + m_lines.capacity() * sizeof(std::uint64_t)
        + m_pieces.capacity() * sizeof(Piece);
    for (const Piece& piece : m_pieces) {
        if (piece.suffixes40)
            bytes += kWideEntry * piece.entries + sizeof(std::uint64_t) * (kBuckets + 1);
        else if (piece.suffixes32)
            bytes += sizeof(std::int32_t) * piece.entries + sizeof(std::uint32_t) * (kBuckets + 1);
    }
    return bytes;
}

bool SubstringIndex::lineAt(std::uint64_t entry, std::uint64_t hash, std::string_view item) const
{
    if ((entry ^ (hash << kLineStartBits)) >> kLineStartBits != 0)
        return false;
    // Any place where the item's bytes stand is an occurrence, whether or not the line ends after them.
    const std::size_t start = (entry & kLineStartMask) - 1;
    return item.size() <= m_text.size() - start && std::memcmp(m_text.data() + start, item.data(), item.size()) == 0;
}

bool SubstringIndex::isWholeLine(std::string_view item, std::uint64_t hash) const
{
    if (m_lines.empty())
        return false;
    const std::size_t slots = m_lines.size();
    for (std::size_t slot = scaled(hash, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
        const std::uint64_t entry = m_lines[slot];
        if (entry == 0)
            return false;
        if (lineAt(entry, hash, item))
            return true;
    }
}

bool SubstringIndex::filterRejects(std::string_view item) const
{
    if (m_filter.empty() || item.size() < kGram)
        return false;
    auto absent = [this, &item](std::size_t at) {
        const std::uint64_t bit = scaled(gramHash(item.data() + at), m_filterBits);
        return (m_filter[bit >> 6] & (std::uint64_t(1) << (bit & 63))) == 0;
    };
    // Pieces that do not overlap first, then the last one.
    std::size_t at = 0;
    for (; at + kGram <= item.size(); at += kGram) {
        if (absent(at))
            return true;
    }
    return at != item.size() && absent(item.size() - kGram);
}

template <typename Suffixes, typename Count>
bool SubstringIndex::searchSuffixes(
    const Piece& piece, const Suffixes& suffixes, const Count* bucketStart, std::string_view item) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data()) + piece.begin;
    const std::size_t length = piece.length;
    const auto* pattern = reinterpret_cast<const unsigned char*>(item.data());
    const std::size_t bucket = static_cast<std::size_t>(pattern[0]) * 257 + pattern[1] + 1u;
    std::size_t low = bucketStart[bucket];
    std::size_t high = bucketStart[bucket + 1];
    if (low == high)
        return false;
    const unsigned char* rest = pattern + 2;
    const std::size_t restLength = item.size() - 2;
    if (restLength == 0)
        return true;
    // Every suffix in the bucket starts with the item's first two bytes; find the first not below the item.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const std::size_t start = suffixes[mid] + 2;
        if (compareSuffix(text + start, length - start, rest, restLength, piece.bounded) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == bucketStart[bucket + 1])
        return false;
    const std::size_t start = suffixes[low] + 2;
    return length - start >= restLength && std::memcmp(text + start, rest, restLength) == 0;
}

bool SubstringIndex::searchPieces(std::string_view item) const
{
    for (const Piece& piece : m_pieces) {
        if (piece.length < item.size() || piece.length < 2)
            continue;
        const bool found = piece.suffixes40
            ? searchSuffixes(piece, WideSuffixes { piece.suffixes40.get() }, piece.bucketStart64.get(), item)
            : searchSuffixes(piece, NarrowSuffixes { piece.suffixes32.get() }, piece.bucketStart32.get(), item);
        if (found)
            return true;
    }
    return false;
}

bool SubstringIndex::contains(std::string_view item) const
{
    const std::string_view one[] = { item };
    std::uint8_t found = 0;
    contains(one, std::span(&found, 1));
    return found != 0;
}

SubstringIndex::Stage SubstringIndex::firstStage(std::string_view item, std::uint8_t& answer, bool& lineEnd) const
{
    if (item.size() < 2 || item.size() > m_text.size()) {
        answer = item.empty() || (item.size() == 1 && m_bytePresent[static_cast<unsigned char>(item[0])]);
        return Stage::Decided;
    }
    // The filter holds no gram across a line end, nor a piece an occurrence.
    lineEnd = hasLineEnd(item);
    if (lineEnd || m_filter.empty() || item.size() < kGram)
        return Stage::Lines;
    __builtin_prefetch(&m_filter[scaled(gramHash(item.data()), m_filterBits) >> 6]);
    return Stage::Filter;
}

SubstringIndex::Stage SubstringIndex::lineStage(
    std::string_view item, Stage stage, std::uint8_t& answer, std::uint64_t& hash) const
{
    if (stage == Stage::Filter && filterRejects(item)) {
        answer = 0;
        return Stage::Decided;
    }
    if (stage == Stage::Decided)
        return stage;
    hash = bytesHash(item);
    if (!m_lines.empty())
        __builtin_prefetch(&m_lines[scaled(hash, m_lines.size())]);
    return Stage::Lines;
}

void SubstringIndex::prefetchLine(std::uint64_t hash) const
{
    if (m_lines.empty())
        return;
    const std::uint64_t entry = m_lines[scaled(hash, m_lines.size())];
    if (entry != 0 && (entry ^ (hash << kLineStartBits)) >> kLineStartBits == 0)
        __builtin_prefetch(m_text.data() + (entry & kLineStartMask) - 1);
}

bool SubstringIndex::lineEndStage(std::string_view item, std::uint64_t hash) const
{
    if (isWholeLine(item, hash))
        return true;
    return m_pieces.size() == 1 && !m_pieces.front().bounded ? searchPieces(item)
                                                             : m_text.find(item) != std::string_view::npos;
}

// Binary searches of items without a line end in the pieces' suffix arrays, queued and then run many at a time:
// a window of searches is taken round and round, each visit to a search doing one part of its next step, so that
// the memory it reads next has been asked for a whole round before. A step is two visits: the first reads the
// middle entry (asked for at the last step) and asks for the text it names, the second compares the item with that
// text and asks for the entry the next step reads. A search that ends gives its place to the next one queued. A
// search stops at the first suffix the item is a prefix of, and an item found in one piece stops its searches in
// the others.
class SubstringIndex::LockstepSearch
{
public:
    explicit LockstepSearch(const SubstringIndex& index)
        : m_index(index)
    {
    }

    // Queues the search of item (two bytes or more, no line end) in every piece that may hold it; answer, 0 until
    // then, becomes 1 once one finds it.
    void add(std::string_view item, std::uint8_t& answer)
    {
        const auto* pattern = reinterpret_cast<const unsigned char*>(item.data());
        const std::size_t bucket = static_cast<std::size_t>(pattern[0]) * 257 + pattern[1] + 1u;
        for (const Piece& piece : m_index.m_pieces) {
            if (piece.length < item.size() || piece.length < 2)
                continue;
            const std::size_t low = bucketStart(piece, bucket);
            const std::size_t high = bucketStart(piece, bucket + 1);
            if (low == high)
                continue;
            if (item.size() == 2) {
                answer = 1; // every suffix in the bucket starts with the item
                return;
            }
            if (m_size == kMostQueued)
                run();
            m_searches[m_size++]
                = Search { &piece, reinterpret_cast<const unsigned char*>(m_index.m_text.data()) + piece.begin,
                      pattern + 2, item.size() - 2, low, high, &answer, 0 };
        }
    }

    // Runs the queued searches to their ends.
    void run()
    {
        Slot window[kWindow];
        std::size_t live = 0;
        m_next = 0;
        while (live < kWindow && begin(window[live]))
            ++live;
        while (live > 0) {
            for (std::size_t i = 0; i < live;) {
                if (visit(window[i]) || begin(window[i]))
                    ++i;
                else
                    window[i] = window[--live];
            }
        }
        m_size = 0;
    }

private:
    struct Search
    {
        const Piece* piece;
        const unsigned char* text; // the piece's text
        const unsigned char* rest; // the item after its first two bytes
        std::size_t restLength;
        std::size_t low; // the entries left to search, [low, high)
        std::size_t high;
        std::uint8_t* answer;
        std::size_t start; // where the middle entry's suffix goes on after its first two bytes
    };
    // A place in the window: the search it holds and which half of a step that search does next.
    struct Slot
    {
        Search* search = nullptr;
        bool textAsked = false;
    };
    static constexpr std::size_t kMostQueued = 512;
    static constexpr std::size_t kWindow = 32;

    // Gives the slot the next queued search whose item is not found yet, and asks for its first entry; false when
    // none is left.
    bool begin(Slot& slot)
    {
        while (m_next < m_size && *m_searches[m_next].answer != 0)
            ++m_next;
        if (m_next == m_size)
            return false;
        slot.search = &m_searches[m_next++];
        slot.textAsked = false;
        prefetchEntry(*slot.search->piece, middle(*slot.search));
        return true;
    }

    // One half of a step of the slot's search; false once the search is over.
    static bool visit(Slot& slot)
    {
        Search& search = *slot.search;
        if (!slot.textAsked) {
            search.start = entryAt(*search.piece, middle(search)) + 2;
            // The item's length of text from there, which may reach into the next cache line.
            __builtin_prefetch(search.text + search.start);
            __builtin_prefetch(search.text + search.start + search.restLength - 1);
            slot.textAsked = true;
            return true;
        }
        if (!step(search))
            return false;
        prefetchEntry(*search.piece, middle(search));
        slot.textAsked = false;
        return true;
    }

    static std::size_t middle(const Search& search) { return search.low + (search.high - search.low) / 2; }

    static std::size_t bucketStart(const Piece& piece, std::size_t bucket)
    {
        return piece.bucketStart64 ? static_cast<std::size_t>(piece.bucketStart64[bucket])
                                   : static_cast<std::size_t>(piece.bucketStart32[bucket]);
    }

    static std::size_t entryAt(const Piece& piece, std::size_t i)
    {
        return piece.suffixes40 ? WideSuffixes { piece.suffixes40.get() }[i]
                                : NarrowSuffixes { piece.suffixes32.get() }[i];
    }

    static void prefetchEntry(const Piece& piece, std::size_t i)
    {
        if (piece.suffixes40)
            __builtin_prefetch(piece.suffixes40.get() + i * kWideEntry);
        else
            __builtin_prefetch(piece.suffixes32.get() + i);
    }

    // Compares the item with the middle entry, whose start is known; false once the search is over.
    static bool step(Search& search)
    {
        if (*search.answer != 0)
            return false; // found in another piece
        const std::size_t mid = middle(search);
        const int order = compareSuffix(search.text + search.start, search.piece->length - search.start, search.rest,
            search.restLength, search.piece->bounded);
        if (order == 0) {
            *search.answer = 1;
            return false;
        }
        if (order < 0)
            search.low = mid + 1;
        else
            search.high = mid;
        return search.low < search.high;
    }

    const SubstringIndex& m_index;
    Search m_searches[kMostQueued];
    std::size_t m_size = 0;
    std::size_t m_next = 0; // the next queued search to begin
};

void SubstringIndex::contains(std::span<const std::string_view> items, std::span<std::uint8_t> found) const
{
    // In groups, in stages: what every item of the group reads next is asked for, then each item goes as far as
    // it can, by which time most of that has arrived. First the filter (most items of a list are in no remove list,
    // and the filter turns most of those away), then the line table, then the line it names; the items that are
    // no whole line of the text then wait for the binary searches, which are run many at a time.
    constexpr std::size_t kGroup = 16;
    Stage stages[kGroup];
    bool lineEnds[kGroup] = {};
    std::uint64_t hashes[kGroup] = {};
    LockstepSearch searches(*this);
    for (std::size_t base = 0; base < items.size(); base += kGroup) {
        const std::size_t size = std::min(kGroup, items.size() - base);
        const std::string_view* group = items.data() + base;
        std::uint8_t* answers = found.data() + base;
        for (std::size_t i = 0; i < size; ++i)
            stages[i] = firstStage(group[i], answers[i], lineEnds[i]);
        for (std::size_t i = 0; i < size; ++i)
            stages[i] = lineStage(group[i], stages[i], answers[i], hashes[i]);
        for (std::size_t i = 0; i < size; ++i) {
            if (stages[i] == Stage::Lines)
                prefetchLine(hashes[i]);
        }
        for (std::size_t i = 0; i < size; ++i) {
            if (stages[i] != Stage::Lines)
                continue;
            if (lineEnds[i]) {
                answers[i] = lineEndStage(group[i], hashes[i]);
            } else {
                answers[i] = isWholeLine(group[i], hashes[i]);
                if (answers[i] == 0)
                    searches.add(group[i], answers[i]);
            }
        }
    }
    searches.run();
}

} // namespace quillmark::core
