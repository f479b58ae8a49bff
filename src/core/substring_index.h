// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmark::core {

// Answers "does this item occur anywhere in the text?" exactly as a plain search of the whole text would, for
// many items against one text. Built once over the text (which must outlive the index); contains() may be
// called from several threads at once.
//
// It keeps a suffix array of the text with a table of where each first two bytes start in it. In front of that
// stand two quick answers: a hash table of the text's lines (an item that is a whole line occurs), and a bit
// filter of the text's 16-byte substrings (an item with a 16-byte piece that occurs nowhere does not).
//
// Memory, besides the text: 4 bytes a text byte for the suffix array (5 for a text of 2 GiB or more, which is
// sorted in 8 and then packed), at most one for the filter and at most one for the line table, whatever the text
// holds, and a quarter megabyte for the table of first bytes (half a megabyte with the wide entries). The quick
// answers only save work: a line the table has no room for is found by the suffix array. Throws std::bad_alloc
// when the memory cannot be had.
class SubstringIndex
{
public:
    // Suffix array entries of 4 bytes when the text allows it, or wide ones always (the form for the largest
    // texts, which a small text can be made to use so that it can be checked).
    enum class Entries { Fitting, Wide };

    // progress, when given, is told how far the build has come, as a fraction from 0 to 1, at its stages and
    // every few megabytes within them; an exception it throws ends the build.
    explicit SubstringIndex(
        std::string_view text, Entries entries = Entries::Fitting, const std::function<void(double)>& progress = {});
    ~SubstringIndex();
    SubstringIndex(const SubstringIndex&) = delete;
    SubstringIndex& operator=(const SubstringIndex&) = delete;

    bool contains(std::string_view item) const;

    // True when the suffix array has wide entries.
    bool wide() const { return m_wide; }
    // The bytes the index holds besides the text.
    std::size_t memoryBytes() const;

private:
    bool filterRejects(std::string_view item) const;
    bool isWholeLine(std::string_view item) const;
    bool lineAt(std::uint64_t entry, std::uint64_t hash, std::string_view item) const;
    template <typename Suffixes, typename Count>
    bool searchSuffixes(const Suffixes& suffixes, const Count* bucketStart, std::string_view item) const;
    void buildLines(const std::function<void(double)>& progress);
    // Puts the line text[begin, end) into its slot; false when an equal line holds it already.
    bool addLine(std::size_t begin, std::size_t end);
    void buildFilter(const std::function<void(double)>& progress);

    std::string_view m_text;
    bool m_wide = false;
    std::unique_ptr<std::int32_t[]> m_suffixes32;
    struct FreeBytes
    {
        void operator()(unsigned char* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<unsigned char[], FreeBytes> m_suffixes40; // the wide form: 5 bytes an entry
    // Where the suffixes of each first two bytes start, by first byte * 257 + (second byte + 1, or 0 at the text's
    // end), in entries as wide as the suffix array's.
    std::unique_ptr<std::uint32_t[]> m_bucketStart32;
    std::unique_ptr<std::uint64_t[]> m_bucketStart64;
    std::vector<std::uint64_t> m_filter;
    std::uint64_t m_filterBits = 0;
    // Open addressing with linear probing; 0 marks a free slot, else the line's start + 1 in the low 40 bits
    // and 24 bits of its hash above them.
    std::vector<std::uint64_t> m_lines;
    bool m_bytePresent[256] = {};
};

} // namespace quillmark::core
