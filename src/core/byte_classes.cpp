// SPDX-License-Identifier: MIT
#include "core/byte_classes.h"

#include "core/byte_classes_simd.h"

#include <atomic>
#include <cstring>

namespace quillmark::core {

namespace {

using namespace simd;

ByteClassLevel detectLevel()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? ByteClassLevel::Avx2 : ByteClassLevel::Sse2;
#else
    return ByteClassLevel::Portable;
#endif
}

std::atomic<ByteClassLevel>& currentLevel()
{
    static std::atomic<ByteClassLevel> level { bestByteClassLevel() };
    return level;
}

} // namespace

ByteClassLevel bestByteClassLevel()
{
    static const ByteClassLevel best = detectLevel();
    return best;
}

ByteClassLevel byteClassLevel()
{
    return currentLevel().load(std::memory_order_relaxed);
}

void setByteClassLevel(ByteClassLevel level)
{
    currentLevel().store(level > bestByteClassLevel() ? bestByteClassLevel() : level, std::memory_order_relaxed);
}

ClassifyBlock byteClassifier()
{
    switch (byteClassLevel()) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        return classifyAvx2;
    case ByteClassLevel::Sse2:
        return classifySse2;
#endif
    default:
        return classifyPortable;
    }
}

SpecialBlock specialClassifier()
{
    switch (byteClassLevel()) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        return specialAvx2;
    case ByteClassLevel::Sse2:
        return specialSse2;
#endif
    default:
        return specialPortable;
    }
}

std::uint64_t specialTail(SpecialBlock special, const char* p, std::size_t n)
{
    char block[kClassBlock] = {};
    std::memcpy(block, p, n);
    const std::uint64_t bits = special(block);
    return n < kClassBlock ? bits & ((std::uint64_t { 1 } << n) - 1) : bits;
}

ByteClasses classifyTail(ClassifyBlock classify, const char* p, std::size_t n)
{
    char block[kClassBlock] = {};
    std::memcpy(block, p, n);
    ByteClasses classes = classify(block);
    if (n < kClassBlock) {
        const std::uint64_t valid = (std::uint64_t { 1 } << n) - 1;
        classes.cr &= valid;
        classes.lf &= valid;
        classes.comma &= valid;
        classes.quote &= valid;
        classes.blank &= valid;
    }
    return classes;
}

namespace {

// The walk of one KeywordLines::scan() over its blocks, in order. Lines are counted by their line ends; the
// keyword's places are looked at only where its first two bytes stand, at most one verified per line.
class LineWalk
{
public:
    LineWalk(std::string_view bytes, std::string_view keyword, std::size_t most, KeywordLineRuns& found)
        : m_begin(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_keyword(keyword)
        , m_most(most)
        , m_found(found)
        , m_lineStart(bytes.data())
    {
        found.runs.clear();
        found.keywordLines = 0;
        if (!keyword.empty() && keyword.size() <= sizeof(std::uint64_t)) {
            std::memcpy(&m_word, keyword.data(), keyword.size());
            std::memset(&m_wordMask, 0xFF, keyword.size());
        }
    }

    const char* end() const { return m_end; }

    // The block of bytes at p, valid its bits that stand for bytes before the end. False when the plain lines
    // stop in it (an ordinary byte that ends them, a lone CR or LF, or the most lines reached).
    __attribute__((always_inline)) bool block(const char* p, const simd::LineBlock& classes, std::uint64_t valid)
    {
        std::uint64_t lf = classes.lf & valid;
        std::uint64_t pair = classes.pair & valid;
        // Each CR must have its LF right after it, and each LF its CR right before.
        const std::uint64_t odd = (classes.other | (classes.lf ^ ((classes.cr << 1) | m_crBefore))) & valid;
        m_crBefore = classes.cr >> 63;
        bool more = true;
        if (odd != 0) {
            const std::uint64_t before = (odd & (0 - odd)) - 1; // the line the odd byte is in is no plain line
            lf &= before;
            pair &= before;
            more = false;
        }
        const auto ends = static_cast<std::size_t>(__builtin_popcountll(lf));
        if (ends >= m_most - m_lines) {
            std::uint64_t last = lf;
            for (std::size_t i = m_most - m_lines; i > 1; --i)
                last &= last - 1;
            const std::uint64_t upTo = ((last & (0 - last)) << 1) - 1; // the bits up to the last line end taken
            lf &= upTo;
            pair &= upTo;
            more = false;
        }
        m_lines += static_cast<std::size_t>(__builtin_popcountll(lf));
        while (pair != 0) {
            const int at = __builtin_ctzll(pair);
            const std::uint64_t below = (std::uint64_t { 1 } << at) - 1;
            if (const std::uint64_t ended = lf & below) {
                endLine(p, ended);
                lf &= ~below;
            }
            if (verify(p + at)) {
                m_lineHolds = true;
                // The line's other places need no look: skip to its end.
                pair = lf == 0 ? 0 : pair & ~((lf & (0 - lf)) - 1);
            } else {
                pair &= pair - 1;
            }
        }
        if (lf != 0)
            endLine(p, lf);
        return more;
    }

    void finish()
    {
        m_found.bytes = static_cast<std::size_t>(m_lineStart - m_begin);
        m_found.lines = m_lines;
    }

private:
    __attribute__((always_inline)) bool verify(const char* at) const
    {
        const auto left = static_cast<std::size_t>(m_end - at);
        if (m_keyword.size() <= sizeof(std::uint64_t) && left >= sizeof(std::uint64_t)) {
            // A short keyword is compared as one word: the first bytes of 8, the others masked off.
            std::uint64_t word = 0;
            std::memcpy(&word, at, sizeof word);
            return ((word ^ m_word) & m_wordMask) == 0;
        }
        return left >= m_keyword.size() && std::memcmp(at, m_keyword.data(), m_keyword.size()) == 0;
    }

    // The line ends among the block's bytes at p given by ends (not empty), all in the stretch: the line that
    // holds the keyword ends at the first; the next line starts after the last.
    __attribute__((always_inline)) void endLine(const char* p, std::uint64_t ends)
    {
        if (m_lineHolds) {
            const char* lineEnd = p + __builtin_ctzll(ends) + 1;
            const auto start = static_cast<std::size_t>(m_lineStart - m_begin);
            const auto stop = static_cast<std::size_t>(lineEnd - m_begin);
            if (!m_found.runs.empty() && m_found.runs.back().second == start)
                m_found.runs.back().second = stop;
            else
                m_found.runs.emplace_back(start, stop);
            ++m_found.keywordLines;
            m_lineHolds = false;
        }
        m_lineStart = p + (64 - __builtin_clzll(ends));
    }

    const char* m_begin;
    const char* m_end;
    std::string_view m_keyword;
    std::size_t m_most;
    KeywordLineRuns& m_found;
    const char* m_lineStart; // where the line not yet ended starts
    bool m_lineHolds = false; // whether that line holds the keyword
    std::size_t m_lines = 0;
    std::uint64_t m_crBefore = 0; // 1 when the byte before the block is a CR
    // A keyword of up to 8 bytes as a word of memory holds it, and the mask of its bytes in that word.
    std::uint64_t m_word = 0;
    std::uint64_t m_wordMask = 0;
};

// The last bytes of a walk from p, a block or less: classified in a copy padded with zeros, since the classifiers
// read one byte past the block.
template <class Classify>
__attribute__((always_inline)) inline void walkTail(LineWalk& walk, const char* p, const Classify& classify)
{
    const auto n = static_cast<std::size_t>(walk.end() - p);
    if (n == 0)
        return;
    char copy[kClassBlock + 1] = {};
    std::memcpy(copy, p, n);
    const std::uint64_t valid = n >= kClassBlock ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << n) - 1;
    walk.block(p, classify(copy), valid);
}

// The walk over bytes: whole blocks while the byte after the block is there to read, then the rest. Each level's
// function below makes its own walk, so that the walk's state stays in registers.
template <class Classify>
__attribute__((always_inline)) inline void walkBlocks(LineWalk& walk, std::string_view bytes, const Classify& classify)
{
    const char* p = bytes.data();
    for (; walk.end() - p > static_cast<std::ptrdiff_t>(kClassBlock); p += kClassBlock) {
        if (!walk.block(p, classify(p), ~std::uint64_t { 0 }))
            return;
    }
    walkTail(walk, p, classify);
}

PairTest pairTest(std::string_view keyword)
{
    return keyword.empty() ? PairTest::None : keyword.size() == 1 ? PairTest::First : PairTest::FirstAndSecond;
}

// The keyword's second byte, or any byte when it has none.
char secondByte(std::string_view keyword)
{
    return keyword.size() < 2 ? '\0' : keyword[1];
}

void walkPortable(std::string_view bytes, std::string_view keyword, std::size_t most, KeywordLineRuns& found)
{
    LineWalk walk(bytes, keyword, most, found);
    const PairTest test = pairTest(keyword);
    const char first = keyword.empty() ? '\0' : keyword[0];
    const char second = secondByte(keyword);
    const auto classify = [&](const char* p) { return lineBlockPortable(p, first, second, test); };
    walkBlocks(walk, bytes, classify);
    walk.finish();
}

#if defined(__x86_64__)

void walkSse2(std::string_view bytes, std::string_view keyword, std::size_t most, KeywordLineRuns& found)
{
    LineWalk walk(bytes, keyword, most, found);
    const PairTest test = pairTest(keyword);
    const __m128i first = _mm_set1_epi8(keyword.empty() ? '\0' : keyword[0]);
    const __m128i second = _mm_set1_epi8(secondByte(keyword));
    const auto classify = [&](const char* p) { return lineBlockSse2(p, first, second, test); };
    walkBlocks(walk, bytes, classify);
    walk.finish();
}

__attribute__((target("avx2,popcnt"))) void walkAvx2(
    std::string_view bytes, std::string_view keyword, std::size_t most, KeywordLineRuns& found)
{
    LineWalk walk(bytes, keyword, most, found);
    const PairTest test = pairTest(keyword);
    const __m256i first = _mm256_set1_epi8(keyword.empty() ? '\0' : keyword[0]);
    const __m256i second = _mm256_set1_epi8(secondByte(keyword));
    // The loop of walkBlocks() written out: a function that takes or gives AVX2 values must be compiled for AVX2.
    const char* p = bytes.data();
    for (; walk.end() - p > static_cast<std::ptrdiff_t>(kClassBlock); p += kClassBlock) {
        if (!walk.block(p, lineBlockAvx2(p, first, second, test), ~std::uint64_t { 0 })) {
            walk.finish();
            return;
        }
    }
    const __m128i tailFirst = _mm_set1_epi8(keyword.empty() ? '\0' : keyword[0]);
    const __m128i tailSecond = _mm_set1_epi8(secondByte(keyword));
    walkTail(walk, p, [&](const char* copy) { return lineBlockSse2(copy, tailFirst, tailSecond, test); });
    walk.finish();
}

#endif

// The walk of the level: an empty keyword looks for the lines alone.
void walkLines(
    ByteClassLevel level, std::string_view bytes, std::string_view keyword, std::size_t most, KeywordLineRuns& found)
{
    switch (level) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        walkAvx2(bytes, keyword, most, found);
        break;
    case ByteClassLevel::Sse2:
        walkSse2(bytes, keyword, most, found);
        break;
#endif
    default:
        walkPortable(bytes, keyword, most, found);
        break;
    }
}

// The level of the line walks: the AVX2 one counts line ends with the processor's own instruction, which every
// AVX2 processor has.
ByteClassLevel lineWalkLevel(ByteClassLevel level)
{
#if defined(__x86_64__)
    if (level == ByteClassLevel::Avx2 && !__builtin_cpu_supports("popcnt"))
        return ByteClassLevel::Sse2;
#endif
    return level;
}

} // namespace

KeywordLines::KeywordLines(std::string_view keyword)
    : m_keyword(keyword)
    , m_level(lineWalkLevel(byteClassLevel()))
{
}

void KeywordLines::scan(std::string_view bytes, std::size_t most, KeywordLineRuns& found) const
{
    walkLines(m_level, bytes, m_keyword, most, found);
}

PlainLineRun findPlainLines(std::string_view bytes, std::size_t most, ByteClassLevel level)
{
    if (most == 0)
        return {};
    KeywordLineRuns found;
    walkLines(lineWalkLevel(level), bytes, {}, most, found);
    return { found.bytes, found.lines };
}

} // namespace quillmark::core
