// SPDX-License-Identifier: MIT
#include "core/byte_classes.h"

#include "core/byte_classes_simd.h"

#include <atomic>
#include <cstring>

namespace quillmark::core {

namespace {

using namespace simd;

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

KeywordFinder::KeywordFinder(std::string_view keyword)
    : m_keyword(keyword)
    , m_level(keyword.size() < 2 ? ByteClassLevel::Portable : byteClassLevel())
{
}

const char* KeywordFinder::find(const char* begin, const char* end)
{
    if (static_cast<std::size_t>(end - begin) < m_keyword.size())
        return end;
    switch (m_level) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        return findAvx2(begin, end);
    case ByteClassLevel::Sse2:
        return findSse2(begin, end);
#endif
    default:
        return findPortable(begin, end);
    }
}

inline bool KeywordFinder::middleMatches(const char* candidate) const
{
    // Keywords are short: a loop beats a call.
    for (std::size_t i = 1; i + 1 < m_keyword.size(); ++i) {
        if (candidate[i] != m_keyword[i])
            return false;
    }
    return true;
}

const char* KeywordFinder::findPortable(const char* begin, const char* end)
{
    if (m_keyword.size() == 1) {
        const void* hit = std::memchr(begin, m_keyword[0], static_cast<std::size_t>(end - begin));
        return hit == nullptr ? end : static_cast<const char*>(hit);
    }
    return findKeywordPortable(begin, end, m_keyword);
}

#if defined(__x86_64__)

const char* KeywordFinder::findSse2(const char* begin, const char* end)
{
    return findKeywordSse2(begin, end, m_keyword);
}

__attribute__((target("avx2"))) const char* KeywordFinder::findAvx2(const char* begin, const char* end)
{
    const std::size_t k = m_keyword.size();
    const char* p = begin;
    for (;;) {
        if (!m_haveBlock || p < m_blockStart || p >= m_blockStart + 32) {
            // A block of starts p..p+31 reads up to p + 31 + k - 1, which must be before end.
            if (end - p < static_cast<std::ptrdiff_t>(32 + k - 1)) {
                m_haveBlock = false;
                return findKeywordSse2(p, end, m_keyword);
            }
            const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
            m_candidates = static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(heads, _mm256_set1_epi8(m_keyword.front())),
                    _mm256_cmpeq_epi8(tails, _mm256_set1_epi8(m_keyword.back())))));
            m_blockStart = p;
            m_haveBlock = true;
        }
        std::uint32_t bits = m_candidates & (~std::uint32_t { 0 } << (p - m_blockStart));
        while (bits != 0) {
            const char* candidate = m_blockStart + __builtin_ctz(bits);
            if (middleMatches(candidate))
                return candidate;
            bits &= bits - 1;
        }
        p = m_blockStart + 32;
    }
}

#endif

} // namespace quillmark::core
