// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// ASCII letters to lower case, every other byte as it is.
inline char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
void foldAscii(std::string& text);
// text folded into out (its old content replaced); returns out.
std::string_view foldAscii(std::string_view text, std::string& out);

// A set of distinct byte strings for whole-item matching. Items are first collected with add(), then index()
// builds the table once; contains() may then be called from several threads at once.
//
// Memory: the items' bytes with a length prefix of one to five bytes each (duplicates dropped by index()), and
// an open-addressing table of 8-byte entries at a load of at most seven tenths, so about 11.5 bytes a distinct
// item besides its text. Throws std::bad_alloc when the memory cannot be had.
class ItemSet
{
public:
    // Room for about this many bytes of items is taken up front, so a list of known size is not copied as the
    // storage grows.
    void reserve(std::size_t bytes);
    // Collects one item; an empty item is ignored (it matches nothing).
    void add(std::string_view item);
    // Lowers the ASCII letters of every item collected so far; before index().
    void foldItems();
    // Builds the table over the collected items and drops the duplicates.
    void index();

    bool contains(std::string_view item) const;
    // found[i] = contains(items[i]) for each item, with the memory reads of several items overlapped.
    void contains(std::span<const std::string_view> items, std::span<std::uint8_t> found) const;
    // Distinct items, once indexed.
    std::size_t size() const { return m_distinct; }
    // The bytes the set holds.
    std::size_t memoryBytes() const;

private:
    std::string_view itemAt(std::size_t offset) const;
    // contains(item), its hash and first slot already known.
    bool containsFrom(std::string_view item, std::uint64_t hash, std::size_t first) const;
    // Inserts the item stored at offset; false when an equal item is there already.
    bool insert(std::size_t offset, std::string_view item, std::uint64_t hash);

    std::string m_bytes; // each item as its length (7 bits a byte, low first, high bit for "more") then its bytes
    std::size_t m_collected = 0;
    std::size_t m_distinct = 0;
    // 0 marks a free slot, else the item's offset + 1 in the low 40 bits and 24 bits of its hash above them.
    std::vector<std::uint64_t> m_slots;
};

} // namespace quillmark::core
