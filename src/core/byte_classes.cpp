// SPDX-License-Identifier: MIT
#include "core/byte_classes.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillmark::core {

namespace {

ByteClasses classifyPortable(const char* p)
{
    ByteClasses classes;
    for (std::size_t i = 0; i < kClassBlock; ++i) {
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

const char* findKeywordPortable(const char* begin, const char* end, std::string_view keyword)
{
    const std::size_t k = keyword.size();
    if (static_cast<std::size_t>(end - begin) < k)
        return end;
    const char* last = end - static_cast<std::ptrdiff_t>(k); // the last place the keyword can start
    for (const char* p = begin; p <= last;) {
        const void* hit = std::memchr(p, keyword[0], static_cast<std::size_t>(last - p) + 1);
        if (hit == nullptr)
            return end;
        p = static_cast<const char*>(hit);
        if (std::memcmp(p + 1, keyword.data() + 1, k - 1) == 0)
            return p;
        ++p;
    }
    return end;
}

#if defined(__x86_64__)

std::uint64_t bits16(__m128i block, __m128i want)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, want)));
}

ByteClasses classifySse2(const char* p)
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

__attribute__((target("avx2"))) std::uint64_t bits32(__m256i low, __m256i high, __m256i want)
{
    const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, want)));
    const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, want)));
    return lowBits | (static_cast<std::uint64_t>(highBits) << 32);
}

__attribute__((target("avx2"))) ByteClasses classifyAvx2(const char* p)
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

// The keyword's first and last bytes, tested together 16 bytes at a time; the candidates are compared whole.
const char* findKeywordSse2(const char* begin, const char* end, std::string_view keyword)
{
    const std::size_t k = keyword.size();
    const __m128i first = _mm_set1_epi8(keyword.front());
    const __m128i lastByte = _mm_set1_epi8(keyword.back());
    const char* p = begin;
    // A block of starts p..p+15 reads up to p + 15 + k - 1 < end.
    while (end - p >= static_cast<std::ptrdiff_t>(16 + k - 1)) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
        auto mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, lastByte))));
        while (mask != 0) {
            const char* candidate = p + __builtin_ctz(mask);
            if (k <= 2 || std::memcmp(candidate + 1, keyword.data() + 1, k - 2) == 0)
                return candidate;
            mask &= mask - 1;
        }
        p += 16;
    }
    return findKeywordPortable(p, end, keyword);
}

__attribute__((target("avx2"))) const char* findKeywordAvx2(
    const char* begin, const char* end, std::string_view keyword)
{
    const std::size_t k = keyword.size();
    const __m256i first = _mm256_set1_epi8(keyword.front());
    const __m256i lastByte = _mm256_set1_epi8(keyword.back());
    const char* p = begin;
    while (end - p >= static_cast<std::ptrdiff_t>(32 + k - 1)) {
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
        auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, lastByte))));
        while (mask != 0) {
            const char* candidate = p + __builtin_ctz(mask);
            if (k <= 2 || std::memcmp(candidate + 1, keyword.data() + 1, k - 2) == 0)
                return candidate;
            mask &= mask - 1;
        }
        p += 32;
    }
    return findKeywordSse2(p, end, keyword);
}

#endif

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

const char* findKeyword(const char* begin, const char* end, std::string_view keyword)
{
    if (keyword.empty())
        return begin;
    if (static_cast<std::size_t>(end - begin) < keyword.size())
        return end;
    if (keyword.size() == 1) {
        const void* hit = std::memchr(begin, keyword[0], static_cast<std::size_t>(end - begin));
        return hit == nullptr ? end : static_cast<const char*>(hit);
    }
    switch (byteClassLevel()) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        return findKeywordAvx2(begin, end, keyword);
    case ByteClassLevel::Sse2:
        return findKeywordSse2(begin, end, keyword);
#endif
    default:
        return findKeywordPortable(begin, end, keyword);
    }
}

} // namespace quillmark::core
