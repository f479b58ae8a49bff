// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark::core {

// The bytes that matter to item reading, found 64 at a time: bit i of each mask stands for byte i of the block.
struct ByteClasses
{
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    std::uint64_t quote = 0;
    std::uint64_t blank = 0; // space or tab

    std::uint64_t any() const { return cr | lf | comma | quote | blank; }
};

inline constexpr std::size_t kClassBlock = 64;

// How the blocks are classified: plain C++ everywhere, SSE2 and AVX2 on x86-64. All give the same masks.
enum class ByteClassLevel { Portable, Sse2, Avx2 };

// Classifies the 64 bytes at p (all must be readable).
using ClassifyBlock = ByteClasses (*)(const char* p);

// The best level the processor offers.
ByteClassLevel bestByteClassLevel();
// The level readers made from now on use: the best one unless setByteClassLevel() chose a lower one.
ByteClassLevel byteClassLevel();
// Chooses the level (one above the best is taken down to the best); for tests and measurements.
void setByteClassLevel(ByteClassLevel level);
// The classifier of the current level.
ClassifyBlock byteClassifier();

// The union of the classes alone (ByteClasses::any()) of the 64 bytes at p: where a plain item stops.
using SpecialBlock = std::uint64_t (*)(const char* p);
SpecialBlock specialClassifier();
std::uint64_t specialTail(SpecialBlock special, const char* p, std::size_t n);

// Classifies the n bytes (at most 64) at p; bits from n on are clear.
ByteClasses classifyTail(ClassifyBlock classify, const char* p, std::size_t n);

// The whole plain lines at the start of a stretch of bytes: each ended by CR LF and free of commas, double quotes
// and blanks (and of other CR or LF), as ItemReader::plainLines() takes them.
struct PlainLineRun
{
    std::size_t bytes = 0; // the lines are bytes [0, bytes) of the stretch
    std::size_t lines = 0;
};

// The plain lines at the start of bytes, at most most of them, found 64 bytes at a time at the given level.
PlainLineRun findPlainLines(std::string_view bytes, std::size_t most, ByteClassLevel level);

// What KeywordLines::scan() found at the start of a stretch of bytes: the whole plain lines there (each ended by
// CR LF and free of commas, double quotes and blanks, as ItemReader::plainLines() takes them) and, among them, the
// ones that hold the keyword.
struct KeywordLineRuns
{
    std::size_t bytes = 0; // the plain lines are bytes [0, bytes) of the stretch
    std::size_t lines = 0;
    std::size_t keywordLines = 0; // how many of them hold the keyword
    // The runs of adjacent lines holding the keyword, as [start, end) offsets in the stretch, in order; a run
    // never touches the next one.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
};

// Finds runs of plain lines and the lines among them that hold one keyword in one pass over 64-byte blocks: each
// block gives its line ends, the bytes that end a plain line early and the places where the keyword's first two
// bytes stand together, so a block with no such place and nothing out of the ordinary is looked at once; a place
// where the two bytes stand is compared with the whole keyword. Uses the level current when it is made.
class KeywordLines
{
public:
    // A non-empty keyword that holds no CR, LF, comma, double quote or blank (no plain line could hold another).
    explicit KeywordLines(std::string_view keyword);
    // The plain lines at the start of bytes, at most most of them (at least 1), and which of them hold the keyword.
    void scan(std::string_view bytes, std::size_t most, KeywordLineRuns& found) const;

private:
    std::string_view m_keyword;
    ByteClassLevel m_level;
};

} // namespace quillmark::core
