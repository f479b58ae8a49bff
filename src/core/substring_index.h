// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quillmark::core {

// Memory for a large table read at random places, such as the text an index is built over: on Linux, blocks of a
// few megabytes or more are asked for in huge pages, which spare most of the address translations such reads would
// otherwise miss. Released with std::free; nullptr when the memory cannot be had.
void* allocateScattered(std::size_t bytes);

// Answers "does this item occur anywhere in the text?" exactly as a plain search of the whole text would, for
// many items against one text. Built once over the text (which must outlive the index); contains() may be
// called from several threads at once.
//
// The text is cut at line ends into pieces, one for each thread of the build, and each piece gets its own suffix
// array with a table of where each first two bytes start in it; the pieces are sorted at the same time. An item
// without a line end occurs in the text exactly when it occurs in one of the pieces, within one line; so a piece
// whose lines are all short (at most 256 bytes) holds only the suffixes with two bytes or more before their line
// end, sorted only as far as their line end with a radix sort of its own. A piece with a longer line gets the full
// suffix array, sorted to any depth. An item with a line end is looked for in the whole text, byte by byte (a
// text of one piece with the full suffix array answers it from that). In front of that stand two quick answers: a
// hash table of the text's lines (an item that is a whole line occurs), and a bit filter of the 16-byte
// substrings within the text's lines (an item with a 16-byte piece that occurs nowhere does not).
//
// Memory, besides the text: at most 4 bytes a text byte for the suffix arrays (5 for a piece of 2 GiB or more,
// which only a text with such a long line has: it is sorted in 8 and then packed), at most one for the filter and
// at most one for the line table, whatever the text holds, and a quarter megabyte a piece for the table of first
// bytes (half a megabyte with the wide entries); while a short-lined piece is sorted, 12 bytes (16 with the wide
// entries) for each suffix of its largest group of equal first two bytes or for a thirty-second of its suffixes,
// whichever is more. The quick answers only save work: a line the table has no room for is found by the suffix
// array. Throws std::bad_alloc when the memory cannot be had, and std::system_error when a thread cannot be had.
class SubstringIndex
{
public:
    // Suffix array entries of 4 bytes when the piece allows it, or wide ones always (the form for the longest
    // lines, which a small text can be made to use so that it can be checked).
    enum class Entries { Fitting, Wide };

    // progress, when given, is told how far the build has come, as a fraction from 0 to 1, on the calling thread
    // as the pieces are sorted and every megabyte or so of the filter and the line table; an exception it throws
    // ends the build once the sorts under way have finished. threads is the most threads the build uses, and as
    // many pieces; 0 leaves the choice to the index (the machine's cores, for a text of a few megabytes or more).
    explicit SubstringIndex(std::string_view text, Entries entries = Entries::Fitting,
        const std::function<void(double)>& progress = {}, unsigned threads = 0);
    ~SubstringIndex();
    SubstringIndex(const SubstringIndex&) = delete;
    SubstringIndex& operator=(const SubstringIndex&) = delete;

    bool contains(std::string_view item) const;
    // found[i] = contains(items[i]) for each item, with the memory reads of several items overlapped.
    void contains(std::span<const std::string_view> items, std::span<std::uint8_t> found) const;

    // True when a suffix array has wide entries.
    bool wide() const { return m_wide; }
    // How many pieces the text was cut into.
    std::size_t pieces() const { return m_pieces.size(); }
    // True when every piece's suffixes are sorted only to their line ends (every line is short enough).
    bool sortedToLineEnds() const;
    // The bytes the index holds besides the text.
    std::size_t memoryBytes() const;

private:
    struct FreeBytes
    {
        void operator()(void* bytes) const { std::free(bytes); }
    };
    // A run of whole lines of the text (the last may lack its line end) with its own suffix array.
    struct Piece
    {
        std::size_t begin = 0;
        std::size_t length = 0;
        // Entries of the suffix array: every suffix of the piece, or, when the suffixes are sorted only to their
        // line ends (bounded), those with two bytes or more before their line end.
        std::size_t entries = 0;
        bool bounded = false;
        std::unique_ptr<std::int32_t[], FreeBytes> suffixes32;
        std::unique_ptr<unsigned char[], FreeBytes> suffixes40; // the wide form: 5 bytes an entry
        // Where the suffixes of each first two bytes start, by first byte * 257 + (second byte + 1, or 0 at the
        // piece's end), in entries as wide as the suffix array's.
        std::unique_ptr<std::uint32_t[]> bucketStart32;
        std::unique_ptr<std::uint64_t[]> bucketStart64;
    };
    class Build;
    // Words of a table read at random places, in memory from allocateScattered.
    class ScatteredWords
    {
    public:
        void assign(std::size_t size, std::uint64_t value);
        std::size_t size() const { return m_size; }
        std::size_t capacity() const { return m_size; }
        bool empty() const { return m_size == 0; }
        std::uint64_t& operator[](std::size_t i) { return m_words.get()[i]; }
        const std::uint64_t& operator[](std::size_t i) const { return m_words.get()[i]; }

    private:
        std::unique_ptr<std::uint64_t, FreeBytes> m_words;
        std::size_t m_size = 0;
    };

    void sortPiece(Piece& piece, bool wide);
    void sortWide(Piece& piece);
    void sortNarrow(Piece& piece);
    // How far an item of contains() has come: decided, waiting for the filter, for the line table, for the rest.
    enum class Stage : std::uint8_t { Decided, Filter, Lines };
    // The quick answers (an item of fewer than two bytes, or longer than the text), else the filter's word asked
    // for; lineEnd tells whether the item holds a line end.
    Stage firstStage(std::string_view item, std::uint8_t& answer, bool& lineEnd) const;
    // The filter's answer, else the item's hash and its slot of the line table asked for.
    Stage lineStage(std::string_view item, Stage stage, std::uint8_t& answer, std::uint64_t& hash) const;
    // Asks for the text of the line the item's first slot names, when it may be the item.
    void prefetchLine(std::uint64_t hash) const;
    // The answer for an item with a line end that got past the filter.
    bool lineEndStage(std::string_view item, std::uint64_t hash) const;
    bool filterRejects(std::string_view item) const;
    bool isWholeLine(std::string_view item, std::uint64_t hash) const;
    bool lineAt(std::uint64_t entry, std::uint64_t hash, std::string_view item) const;
    // The answer for an item of two bytes or more that is not a whole line of the text.
    bool searchPieces(std::string_view item) const;
    template <typename Suffixes, typename Count>
    bool searchSuffixes(
        const Piece& piece, const Suffixes& suffixes, const Count* bucketStart, std::string_view item) const;
    // Binary searches of several items in the pieces, a step of all of them at a time.
    class LockstepSearch;
    // Sets the filter's bits for the grams that start in text[begin, end).
    void fillFilter(std::size_t begin, std::size_t end);
    // Fills the line table; done(bytes) is told how far through the text it has come.
    void buildLines(const std::function<void(std::size_t)>& done);
    // Puts the line text[begin, end), of the given hash, into its slot; false when an equal line holds it already.
    bool addLine(std::size_t begin, std::size_t end, std::uint64_t hash);

    std::string_view m_text;
    bool m_wide = false;
    std::vector<Piece> m_pieces;
    // One bit a gram within a line; about eight bits for each such gram of the text.
    ScatteredWords m_filter;
    std::uint64_t m_filterBits = 0;
    // Open addressing with linear probing; 0 marks a free slot, else the line's start + 1 in the low 40 bits
    // and 24 bits of its hash above them.
    ScatteredWords m_lines;
    bool m_bytePresent[256] = {};
};

} // namespace quillmark::core
