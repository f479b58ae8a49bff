// SPDX-License-Identifier: MIT
// The block classifiers of each level as inline functions, for the engine's own loops that want them inlined into
// code compiled for the same level (a function marked __attribute__((target("avx2"))) may inline the AVX2 ones).
#pragma once

#include "core/byte_classes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillmark::core::simd {

// Each of the 64 bytes sets at most one bit, in the one mask of its class; the SSE2 and AVX2
// classifiers must give the same masks. For a block starting "a,\r\n", comma gets bit 1, cr bit 2
// and lf bit 3, and 'a' sets nothing. Reads exactly bytes p[0..63].
inline ByteClasses classifyPortable(const char* p)
{
    ByteClasses classes;
    for (std::size_t i = 0; i < kClassBlock; ++i) {
        // Bit i stands for byte i; i stays below 64, so the shift is always in range.
        const std::uint64_t bit = std::uint64_t { 1 } << i;
        switch (p[i]) {
        case '\r':
            classes.cr |= bit;
            break;
        case '\n':
            classes.lf |= bit;
            break;
        case ',':
            classes.comma |= bit;
            break;
        case '"':
            classes.quote |= bit;
            break;
        case ' ':
        case '\t':
            classes.blank |= bit;
            break;
        default:
            break;
        }
    }
    return classes;
}

// Only the union of the classes: the bytes where a plain item stops.
inline std::uint64_t specialPortable(const char* p)
{
    // Runs the whole classification and keeps only the union, so it gives the same bits as
    // specialSse2 and specialAvx2.
    return classifyPortable(p).any();
}

// What the line pass of a keyword needs of a block: line ends, the other bytes that end a plain line early, and the
// places i where the keyword's first byte stands with its second (when it has one) at i + 1. Reads p[0..64]: one
// byte past the block.
// Which places LineBlock::pair marks: none (only the lines are looked for), where the first byte stands, or where
// the first and second bytes stand together.
enum class PairTest { None, First, FirstAndSecond };

// cr and lf are kept apart so that LineWalk can require each CR to have its LF right after it,
// across block bounds too, through the block's top cr bit.
struct LineBlock
{
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t other = 0; // comma, double quote, space, tab
    std::uint64_t pair = 0;
};

// lf, cr and other never share a bit, but pair is set on its own and may overlap any of them. With
// keyword "ab" and bytes "xab", pair gets bit 1, because p[1] is 'a' and p[2] is 'b'.
inline LineBlock lineBlockPortable(const char* p, char first, char second, PairTest test)
{
    LineBlock block;
    for (std::size_t i = 0; i < kClassBlock; ++i) {
        const std::uint64_t bit = std::uint64_t { 1 } << i;
        const char c = p[i];
        if (c == '\n')
            block.lf |= bit;
        else if (c == '\r')
            block.cr |= bit;
        else if (c == ',' || c == '"' || c == ' ' || c == '\t')
            block.other |= bit;
        // The byte after c is read only with FirstAndSecond and only when c is the first byte. So
        // p[64] is read only when byte 63 is the first byte, and never with First or None.
        if (test != PairTest::None && c == first && (test == PairTest::First || p[i + 1] == second))
            block.pair |= bit;
    }
    return block;
}

#if defined(__x86_64__)

// The movemask sets only bits 0 to 15. Returning the value as 64 bits lets callers shift it by up
// to 48 without losing bits.
inline std::uint64_t bits16(__m128i block, __m128i want)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, want)));
}

// Four unaligned 16-byte loads are made. Each part's masks are shifted into its quarter of the 64
// bits, so part 2 fills bits 32 to 47. Blank is space and tab compared apart, then joined.
inline ByteClasses classifySse2(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    ByteClasses classes;
    for (int part = 0; part < 4; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
        const int shift = part * 16;
        classes.cr |= bits16(block, cr) << shift;
        classes.lf |= bits16(block, lf) << shift;
        classes.comma |= bits16(block, comma) << shift;
        classes.quote |= bits16(block, quote) << shift;
        classes.blank |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                             _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, tab)))))
            << shift;
    }
    return classes;
}

// The low half gives bits 0 to 31 and the high half bits 32 to 63. highBits is widened before the
// shift, since shifting a 32-bit value by 32 is undefined.
__attribute__((target("avx2"))) inline std::uint64_t bits32(__m256i low, __m256i high, __m256i want)
{
    const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, want)));
    const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, want)));
    return lowBits | (static_cast<std::uint64_t>(highBits) << 32);
}

// Two unaligned 32-byte loads cover the block, and each class is one compare per half. Blank is
// the OR of the space and tab masks.
__attribute__((target("avx2"))) inline ByteClasses classifyAvx2(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    ByteClasses classes;
    classes.cr = bits32(low, high, _mm256_set1_epi8('\r'));
    classes.lf = bits32(low, high, _mm256_set1_epi8('\n'));
    classes.comma = bits32(low, high, _mm256_set1_epi8(','));
    classes.quote = bits32(low, high, _mm256_set1_epi8('"'));
    classes.blank = bits32(low, high, _mm256_set1_epi8(' ')) | bits32(low, high, _mm256_set1_epi8('\t'));
    return classes;
}

// first and second come in already broadcast, so the caller builds them once per walk, not once
// per block.
inline LineBlock lineBlockSse2(const char* p, __m128i first, __m128i second, PairTest test)
{
    LineBlock block;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
        const int shift = part * 16;
        block.lf |= bits16(bytes, _mm_set1_epi8('\n')) << shift;
        block.cr |= bits16(bytes, _mm_set1_epi8('\r')) << shift;
        const __m128i other = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        block.other |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(other))) << shift;
        // With None, pair stays zero and the load one byte ahead is skipped, so nothing past the
        // block is read.
        if (test == PairTest::None)
            continue;
        __m128i pair = _mm_cmpeq_epi8(bytes, first);
        if (test == PairTest::FirstAndSecond) {
            // Loading at offset + 1 puts byte i + 1 in lane i. ANDing that compare with the
            // first-byte compare marks each i where first stands at i and second at i + 1. In part
            // 3 this load reaches p[64].
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16 + 1));
            pair = _mm_and_si128(pair, _mm_cmpeq_epi8(next, second));
        }
        block.pair |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(pair))) << shift;
    }
    return block;
}

// Joins two movemasks into one 64-bit mask, low half in bits 0 to 31. Both are cast to 32 bits
// unsigned first, so the high mask's top bit is not sign-extended.
__attribute__((target("avx2"))) inline std::uint64_t joined32(__m256i low, __m256i high)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low))
        | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

// Gives 0xFF lanes for comma, double quote, space and tab: the same set as LineBlock::other in the
// portable code.
__attribute__((target("avx2"))) inline __m256i other32(__m256i bytes)
{
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')),
                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"'))),
        _mm256_or_si256(
            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\t'))));
}

// With FirstAndSecond, the loads at p + 1 and p + 33 end at p[64], one byte past the block. The
// line walk's tail copy is padded to 65 bytes for this reason.
__attribute__((target("avx2"))) inline LineBlock lineBlockAvx2(
    const char* p, __m256i first, __m256i second, PairTest test)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    LineBlock block;
    block.lf = bits32(low, high, _mm256_set1_epi8('\n'));
    block.cr = bits32(low, high, _mm256_set1_epi8('\r'));
    block.other = joined32(other32(low), other32(high));
    if (test == PairTest::None)
        return block;
    __m256i lowPair = _mm256_cmpeq_epi8(low, first);
    __m256i highPair = _mm256_cmpeq_epi8(high, first);
    if (test == PairTest::FirstAndSecond) {
        const __m256i lowNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i highNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
        lowPair = _mm256_and_si256(lowPair, _mm256_cmpeq_epi8(lowNext, second));
        highPair = _mm256_and_si256(highPair, _mm256_cmpeq_epi8(highNext, second));
    }
    block.pair = joined32(lowPair, highPair);
    return block;
}

// Only the OR of six compares per 16-byte part is kept. This saves the five separate masks of
// classifySse2 when a caller wants only where a plain item stops.
inline std::uint64_t specialSse2(const char* p)
{
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')), _mm_cmpeq_epi8(block, _mm_set1_epi8('"')))),
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'))));
        bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << (part * 16);
    }
    return bits;
}

// All six classes are folded into one 32-bit movemask.
__attribute__((target("avx2"))) inline std::uint32_t special32(__m256i block)
{
    const __m256i hits
        = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')),
                                              _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))),
                              _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(',')),
                                  _mm256_cmpeq_epi8(block, _mm256_set1_epi8('"')))),
            _mm256_or_si256(
                _mm256_cmpeq_epi8(block, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\t'))));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

__attribute__((target("avx2"))) inline std::uint64_t specialAvx2(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // The low half gives bits 0 to 31, and the high half is widened before its shift into bits 32
    // to 63.
    return special32(low) | (static_cast<std::uint64_t>(special32(high)) << 32);
}

#endif

} // namespace quillmark::core::simd
