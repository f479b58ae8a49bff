// SPDX-License-Identifier: MIT
#pragma once

// The sorter's in-memory sort: the lines of one chunk found and put in order by a radix sort on their first
// bytes, run on several threads.

#include "core/sorter.h"
#include "core/sorter_chunks.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmark::core::sorting {

// Bytes compared as unsigned values; a shorter text that is the beginning of a longer one comes first.
inline int compareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), common))
            return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The key bytes of a line, cut short by its end.
inline std::string_view keyOf(std::string_view line, const SortKey& key)
{
    const std::size_t from = std::min(key.start - 1, line.size());
    return line.substr(from, std::min(key.length, line.size() - from));
}

// One line of a chunk. key caches eight bytes of the line's sort text, most significant first, padded with
// zero bytes; off and len locate the whole line in the chunk's buffer.
struct Record
{
    std::uint64_t key;
    std::uint32_t off;
    std::uint32_t len;
};

// The lines of a chunk in sort order: records into the chunk's buffer, held in a block of their own. The block
// is kept for the next chunk where it has room: every fresh page costs the kernel its clearing.
struct SortedChunk
{
    PageBlock block;
    Record* records = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0; // records the block has room for
};

// Eight bytes from p, most significant first, padded with zero bytes past available. Eight whole bytes are one
// load; a copy of a variable length would be a library call on every comparison.
inline std::uint64_t loadKey(const char* p, std::size_t available)
{
    if (available >= 8) {
        std::uint64_t value;
        std::memcpy(&value, p, 8);
        if constexpr (std::endian::native == std::endian::little)
            value = __builtin_bswap64(value);
        return value;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < available; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(p[i])) << (56 - 8 * i);
    return value;
}

// Eight bytes with their ASCII capitals lowered, every other byte as it is.
inline std::uint64_t foldWord(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t low = x & (0x7F * ones);
    // The top bit of each byte: set in fromA where the byte's low seven bits are 'A' or above, in pastZ where
    // they are above 'Z'; a byte with its own top bit set is no letter.
    const std::uint64_t fromA = low + (0x80 - 'A') * ones;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t capital = fromA & ~pastZ & ~x & (0x80 * ones);
    return x | (capital >> 2);
}

// loadKey, with fold of the bytes with their ASCII capitals lowered.
inline std::uint64_t loadKey(const char* p, std::size_t available, bool fold)
{
    const std::uint64_t value = loadKey(p, available);
    return fold ? foldWord(value) : value;
}

// compareBytes of a and b from byte from on, eight bytes at a time: lines mostly differ within a word or two,
// where a library call would cost more than the comparison. With fold, of the texts with capitals lowered. The
// bytes before from must be equal.
inline int compareTails(std::string_view a, std::string_view b, std::size_t from, bool fold = false)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = from; i < common; i += 8) {
        const std::size_t n = std::min<std::size_t>(8, common - i);
        const std::uint64_t x = loadKey(a.data() + i, n, fold), y = loadKey(b.data() + i, n, fold);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// compareBytes of the two texts with their ASCII capitals lowered.
int compareFolded(std::string_view a, std::string_view b);

// Finds the lines of data[0, n), sorts them and puts the records in order into chunk, in its block where that
// has room. At most maxLines lines are taken; *used tells how many bytes of data they cover. With fold, lines are
// ordered by their text with ASCII capitals lowered (the key is not used) and lines equal so stay in their order
// in data.
void sortChunk(SortedChunk& chunk, const char* data, std::size_t n, std::size_t maxLines, const SortKey& key,
    unsigned workers, std::size_t* used, bool fold = false);

// The top digit of a line: the first two bytes of its sort text (with fold, with their capitals lowered), zero
// where it has fewer. Lines in sort order have digits that never go down, so lines of different digits are never
// equal and a sorted run cut before the first line of some digit has two parts that sort apart.
std::size_t topDigit(std::string_view line, const SortKey& key, bool fold);

// The index of the first record of a sorted chunk whose line's top digit is digit or more; chunk.count when none.
std::size_t firstAtDigit(const char* data, const SortedChunk& chunk, const SortKey& key, bool fold, std::size_t digit);

// Puts records of whole lines of data in plain line order, on workers threads.
void sortRecords(const char* data, Record* records, std::size_t count, unsigned workers);

// The threads the in-memory sort uses: those asked for, or one per core.
unsigned workerCount(unsigned requested);

} // namespace quillmark::core::sorting
