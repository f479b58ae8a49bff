// SPDX-License-Identifier: MIT
#include "core/item_set.h"
#include "core/hash.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quillmark::core {

// Folds byte by byte in place, so the length never changes and bytes of non-ASCII UTF-8 characters
// pass unchanged.
void foldAscii(std::string& text)
{
    for (char& c : text)
        c = foldAscii(c);
}

std::string_view foldAscii(std::string_view text, std::string& out)
{
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = foldAscii(text[i]);
    return out;
}

namespace {

// Maps a hash onto 0..range-1 by the high 64 bits of hash times range, with no division: hash 2^63
// and range 10 give (2^63 × 10) >> 64 = 5.
std::size_t scaled(std::uint64_t hash, std::size_t range)
{
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * range) >> 64);
}

constexpr unsigned kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << kOffsetBits) - 1;

} // namespace

void ItemSet::reserve(std::size_t bytes)
{
    m_bytes.reserve(bytes);
}

void ItemSet::add(std::string_view item)
{
    if (item.empty())
        return;
    // Rejecting an item whose bytes and 5 more would reach kOffsetMask keeps every offset + 1
    // within the 40 bits a slot entry has for it.
    if (m_bytes.size() + item.size() + 5 >= kOffsetMask)
        throw std::bad_alloc();
    std::size_t length = item.size();
    // 300 (0x12C) is stored as 0xAC (0x80 | 0x2C) then 0x02.
    while (length >= 0x80) {
        m_bytes.push_back(static_cast<char>(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    m_bytes.push_back(static_cast<char>(length));
    m_bytes.append(item);
    ++m_collected;
}

// offset must start a length prefix; the view holds only until the storage grows or index() moves
// items.
std::string_view ItemSet::itemAt(std::size_t offset) const
{
    std::size_t length = 0;
    unsigned shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(m_bytes[offset++]);
        length |= std::size_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            break;
        shift += 7;
    }
    return { m_bytes.data() + offset, length };
}

// Linear probing, wrapping to slot 0; the loop ends only at a free slot or an equal item, and
// index() always makes the table larger than the items it inserts.
bool ItemSet::insert(std::size_t offset, std::string_view item, std::uint64_t hash)
{
    const std::size_t slots = m_slots.size();
    // Comparing these top 24 bits first skips reading the stored bytes for most unequal entries.
    const std::uint64_t tag = hash >> kOffsetBits << kOffsetBits;
    for (std::size_t slot = scaled(hash, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == 0) {
            // offset + 1 keeps the entry nonzero for the item at offset 0 with tag 0, since 0
            // marks a free slot.
            m_slots[slot] = tag | (offset + 1);
            return true;
        }
        if ((entry & ~kOffsetMask) == tag && itemAt((entry & kOffsetMask) - 1) == item)
            return false;
    }
}

// Must run before index(): its hashes are then of the folded text, and items differing only in
// ASCII case become duplicates that index() drops.
void ItemSet::foldItems()
{
    for (std::size_t at = 0; at < m_bytes.size();) {
        const std::string_view item = itemAt(at);
        const std::size_t begin = static_cast<std::size_t>(item.data() - m_bytes.data());
        for (std::size_t i = begin; i < begin + item.size(); ++i)
            m_bytes[i] = foldAscii(m_bytes[i]);
        at = begin + item.size();
    }
}

// The first table holds n + 3n/7 + 1 slots for n collected items, a load under seven tenths: 7
// items get 11 slots.
void ItemSet::index()
{
    // Each item is moved down over the duplicates before it, so the storage ends up holding each item once.
    m_slots.assign(m_collected + m_collected * 3 / 7 + 1, 0);
    std::size_t read = 0;
    std::size_t write = 0;
    m_distinct = 0;
    while (read < m_bytes.size()) {
        const std::string_view item = itemAt(read);
        const std::size_t end = static_cast<std::size_t>(item.data() - m_bytes.data()) + item.size();
        const std::size_t stored = end - read;
        // memmove, as the regions may overlap; it writes no further than end, so the items after
        // end stay untouched.
        if (write != read)
            std::memmove(m_bytes.data() + write, m_bytes.data() + read, stored);
        // Read at write, the item's final place, because the slot records that offset.
        const std::string_view moved = itemAt(write);
        if (insert(write, moved, bytesHash(moved))) {
            // A duplicate leaves write unchanged, so the next item is moved over it.
            write += stored;
            ++m_distinct;
        }
        read = end;
    }
    m_bytes.resize(write);
    // Many duplicates: a table sized for the distinct items.
    if (m_distinct < m_collected / 2) {
        std::vector<std::uint64_t> old;
        old.swap(m_slots);
        // 100 items with 30 distinct go from 143 slots to 30 + 12 + 1 = 43; hashes are taken again
        // from the stored bytes, as an entry keeps only 24 bits of its hash.
        m_slots.assign(m_distinct + m_distinct * 3 / 7 + 1, 0);
        for (const std::uint64_t entry : old) {
            if (entry != 0) {
                const std::string_view item = itemAt((entry & kOffsetMask) - 1);
                insert((entry & kOffsetMask) - 1, item, bytesHash(item));
            }
        }
    }
    // Offsets are relative to the storage's start, so a reallocation here leaves the slot entries
    // valid.
    if (m_bytes.size() < m_bytes.capacity() / 2)
        m_bytes.shrink_to_fit();
}

bool ItemSet::contains(std::string_view item) const
{
    if (m_slots.empty())
        return false;
    const std::uint64_t hash = bytesHash(item);
    return containsFrom(item, hash, scaled(hash, m_slots.size()));
}

bool ItemSet::containsFrom(std::string_view item, std::uint64_t hash, std::size_t first) const
{
    // add() never stores an empty item, so none can match.
    if (item.empty())
        return false;
    const std::uint64_t tag = hash >> kOffsetBits << kOffsetBits;
    const std::size_t slots = m_slots.size();
    for (std::size_t slot = first;; slot = slot + 1 == slots ? 0 : slot + 1) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == 0)
            return false;
        if ((entry & ~kOffsetMask) == tag && itemAt((entry & kOffsetMask) - 1) == item)
            return true;
    }
}

void ItemSet::contains(std::span<const std::string_view> items, std::span<std::uint8_t> found) const
{
    // In groups: every item's slot is asked for, then the stored item its slot names, then each item is decided.
    constexpr std::size_t kGroup = 16;
    std::uint64_t hashes[kGroup] = {};
    std::size_t slots[kGroup] = {};
    const std::size_t count = m_slots.size();
    for (std::size_t base = 0; base < items.size(); base += kGroup) {
        const std::size_t group = std::min(kGroup, items.size() - base);
        if (count == 0) {
            for (std::size_t i = 0; i < group; ++i)
                found[base + i] = false;
            continue;
        }
        for (std::size_t i = 0; i < group; ++i) {
            hashes[i] = bytesHash(items[base + i]);
            slots[i] = scaled(hashes[i], count);
            __builtin_prefetch(&m_slots[slots[i]]);
        }
        // The stored bytes are fetched only where the first slot's tag matches; the prefetch
        // begins at the item's length prefix.
        for (std::size_t i = 0; i < group; ++i) {
            const std::uint64_t entry = m_slots[slots[i]];
            if (entry != 0 && (entry & ~kOffsetMask) == (hashes[i] >> kOffsetBits << kOffsetBits))
                __builtin_prefetch(m_bytes.data() + (entry & kOffsetMask) - 1);
        }
        for (std::size_t i = 0; i < group; ++i)
            found[base + i] = containsFrom(items[base + i], hashes[i], slots[i]);
    }
}

// Capacities, so space reserved but unused counts too.
std::size_t ItemSet::memoryBytes() const
{
    return m_bytes.capacity() + m_slots.capacity() * sizeof(std::uint64_t);
}

} // namespace quillmark::core
