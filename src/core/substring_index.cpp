// SPDX-License-Identifier: MIT
#include "core/substring_index.h"
#include "core/hash.h"

#include <divsufsort.h>
#include <divsufsort64.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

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
} // namespace

namespace {
// The share of the build each stage ends at, as measured on a list of a million addresses (33 MB): the suffix sort
// takes about two thirds of the time and reports nothing while it runs; the filter and the line table report as
// they go.
constexpr double kSortedShare = 0.65;
constexpr double kBucketsShare = 0.66;
constexpr double kFilterShare = 0.94;
constexpr std::size_t kReportBytes = std::size_t(1) << 22;

void report(const std::function<void(double)>& progress, double fraction)
{
    if (progress)
        progress(fraction);
}
} // namespace

SubstringIndex::SubstringIndex(std::string_view text, Entries entries, const std::function<void(double)>& progress)
    : m_text(text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();
    if (length < 2) {
        // One byte or none: the byte table answers everything.
        if (length == 1)
            m_bytePresent[bytes[0]] = true;
        report(progress, 1.0);
        return;
    }

    m_wide
        = entries == Entries::Wide || length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1);
    if (m_wide) {
        // Sorted with 8-byte entries, then packed in place to 5 and the rest handed back.
        if (length >= (std::size_t(1) << (8 * kWideEntry)))
            throw std::bad_alloc(); // a terabyte of text: no machine holds its suffixes
        auto* sorted = static_cast<unsigned char*>(std::malloc(length * sizeof(saidx64_t)));
        if (sorted == nullptr)
            throw std::bad_alloc();
        m_suffixes40.reset(sorted);
        if (divsufsort64(bytes, reinterpret_cast<saidx64_t*>(sorted), static_cast<saidx64_t>(length)) != 0)
            throw std::bad_alloc(); // its only failure is memory it could not have
        for (std::size_t i = 0; i < length; ++i) {
            // Entry i is read before its packed bytes are written, which overlap only entries already read.
            saidx64_t value;
            std::memcpy(&value, sorted + i * sizeof value, sizeof value);
            for (std::size_t k = 0; k < kWideEntry; ++k)
                sorted[i * kWideEntry + k] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * k));
        }
        if (void* packed = std::realloc(sorted, length * kWideEntry)) {
            m_suffixes40.release();
            m_suffixes40.reset(static_cast<unsigned char*>(packed));
        }
    } else {
        m_suffixes32.reset(new std::int32_t[length]);
        if (divsufsort(bytes, m_suffixes32.get(), static_cast<saidx_t>(length)) != 0)
            throw std::bad_alloc();
    }

    report(progress, kSortedShare);

    for (std::size_t i = 0; i < length; ++i)
        m_bytePresent[bytes[i]] = true;
    if (m_wide)
        m_bucketStart64 = bucketStarts<std::uint64_t>(bytes, length);
    else
        m_bucketStart32 = bucketStarts<std::uint32_t>(bytes, length);
    report(progress, kBucketsShare);

    buildFilter(progress);
    report(progress, kFilterShare);
    buildLines(progress);
    report(progress, 1.0);
}

void SubstringIndex::buildFilter(const std::function<void(double)>& progress)
{
    const std::size_t length = m_text.size();
    if (length < kGram)
        return;
    // Eight bits a text byte and one bit a piece: about one bit in eight is set, so an absent piece is seldom
    // mistaken for a present one.
    m_filter.assign((length * 8 + 63) / 64, 0);
    m_filterBits = m_filter.size() * 64;
    for (std::size_t i = 0; i + kGram <= length; ++i) {
        const std::uint64_t bit = scaled(gramHash(m_text.data() + i), m_filterBits);
        m_filter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
        if (i % kReportBytes == kReportBytes - 1)
            report(progress,
                kBucketsShare + (kFilterShare - kBucketsShare) * static_cast<double>(i) / static_cast<double>(length));
    }
}

namespace {

bool isLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

// The lines of two bytes or more in text.
std::size_t countLines(std::string_view text)
{
    std::size_t lines = 0;
    std::size_t run = 0;
    for (const char c : text) {
        if (isLineEnd(static_cast<unsigned char>(c))) {
            lines += run >= 2;
            run = 0;
        } else {
            ++run;
        }
    }
    return lines + (run >= 2);
}

} // namespace

void SubstringIndex::buildLines(const std::function<void(double)>& progress)
{
    // The lines of two bytes or more, for the common case of an address that stands alone on a line of the text
    // (an empty item or one of one byte never gets here). Two slots a line, but no more slots than fit in one byte
    // a text byte; once half the slots are taken, the remaining lines are left to the suffix array.
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    const std::size_t length = m_text.size();
    const std::size_t slots = std::min(countLines(m_text) * 2, length / sizeof(std::uint64_t));
    if (slots < 2)
        return;
    m_lines.assign(slots, 0);
    std::size_t taken = 0;
    std::size_t reported = 0;
    for (std::size_t begin = 0; begin < length && (taken + 1) * 2 <= slots;) {
        if (begin - reported >= kReportBytes) {
            reported = begin;
            report(progress,
                kFilterShare + (1.0 - kFilterShare) * static_cast<double>(begin) / static_cast<double>(length));
        }
        std::size_t end = begin;
        while (end < length && !isLineEnd(bytes[end]))
            ++end;
        if (end - begin >= 2 && begin < kLineStartLimit && addLine(begin, end))
            ++taken;
        begin = end + 1;
    }
}

bool SubstringIndex::addLine(std::size_t begin, std::size_t end)
{
    const std::string_view line = m_text.substr(begin, end - begin);
    const std::uint64_t hash = bytesHash(line);
    const std::size_t slots = m_lines.size();
    std::size_t slot = scaled(hash, slots);
    while (m_lines[slot] != 0 && !lineAt(m_lines[slot], hash, line))
        slot = slot + 1 == slots ? 0 : slot + 1;
    if (m_lines[slot] != 0)
        return false;
    m_lines[slot] = (hash << kLineStartBits) | (begin + 1);
    return true;
}

SubstringIndex::~SubstringIndex() = default;

std::size_t SubstringIndex::memoryBytes() const
{
    const std::size_t entry = m_suffixes40 ? kWideEntry : m_suffixes32 ? sizeof(std::int32_t) : 0;
    const std::size_t count = m_bucketStart64 ? sizeof(std::uint64_t) : m_bucketStart32 ? sizeof(std::uint32_t) : 0;
    return entry * m_text.size() + count * (kBuckets + 1) + m_filter.capacity() * sizeof(std::uint64_t)
        + m_lines.capacity() * sizeof(std::uint64_t);
}

bool SubstringIndex::lineAt(std::uint64_t entry, std::uint64_t hash, std::string_view item) const
{
    if ((entry ^ (hash << kLineStartBits)) >> kLineStartBits != 0)
        return false;
    // Any place where the item's bytes stand is an occurrence, whether or not the line ends after them.
    const std::size_t start = (entry & kLineStartMask) - 1;
    return item.size() <= m_text.size() - start && std::memcmp(m_text.data() + start, item.data(), item.size()) == 0;
}

bool SubstringIndex::isWholeLine(std::string_view item) const
{
    if (m_lines.empty())
        return false;
    const std::uint64_t hash = bytesHash(item);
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
bool SubstringIndex::searchSuffixes(const Suffixes& suffixes, const Count* bucketStart, std::string_view item) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    const std::size_t length = m_text.size();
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
        const std::size_t available = length - start;
        const std::size_t compared = std::min(available, restLength);
        const int order = std::memcmp(text + start, rest, compared);
        if (order < 0 || (order == 0 && compared < restLength))
            low = mid + 1;
        else
            high = mid;
    }
    if (low == bucketStart[bucket + 1])
        return false;
    const std::size_t start = suffixes[low] + 2;
    return length - start >= restLength && std::memcmp(text + start, rest, restLength) == 0;
}

bool SubstringIndex::contains(std::string_view item) const
{
    if (item.empty())
        return true;
    if (item.size() > m_text.size())
        return false;
    if (item.size() == 1)
        return m_bytePresent[static_cast<unsigned char>(item[0])];
    if (isWholeLine(item))
        return true;
    if (filterRejects(item))
        return false;
    if (m_wide)
        return searchSuffixes(WideSuffixes { m_suffixes40.get() }, m_bucketStart64.get(), item);
    return searchSuffixes(NarrowSuffixes { m_suffixes32.get() }, m_bucketStart32.get(), item);
}

} // namespace quillmark::core
