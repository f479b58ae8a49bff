// SPDX-License-Identifier: MIT
#include "core/scan_count.h"

#include "core/byte_classes.h"
#include "core/byte_classes_simd.h"
#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quillmark::core {

std::optional<CheckFailure> checkAddressCount(const ScanParams& params, const FileLookup& exists)
{
    if (!exists(params.inputPath))
        return CheckFailure { kInvalidInputText, kOkOnly, kRetrieveTitle, params.inputPath };
    return std::nullopt;
}

namespace {

// The items of a list counted from its bytes, without reading them one by one: the item reader's rules reduced
// to where items end. An item ends at each comma and line end (CR LF as one), except that a comma inside a quoted
// item's text is part of it; one more item is there when bytes follow the last end. A quoted item is one whose
// first byte after its leading blanks is a double quote; its text runs to the next double quote or line end.
class ItemCounter
{
public:
    // The next n bytes of the list (its byte-order mark skipped), classified with Classify. Meant to be inlined
    // into a function compiled for Classify's level.
    template <ByteClasses (*Classify)(const char*)>
    __attribute__((always_inline)) inline void add(const char* bytes, std::size_t n)
    {
        for (; n >= kClassBlock; bytes += kClassBlock, n -= kClassBlock)
            block(bytes, Classify(bytes), kClassBlock);
        if (n > 0)
            block(bytes, classifyTail(Classify, bytes, n), n);
    }
#if defined(__x86_64__)
    // The same as add<simd::classifyAvx2>, with fewer masks: from the second block on, the byte before each block
    // is at hand, so an LF that belongs to a CR LF is told from the bytes themselves, and only the item ends, the
    // quotes and the separators or blanks are needed as masks.
    //
    // Bytes come in stretches of kQuoteFreeStretch: outside a quoted item, a stretch without a double quote is
    // counted by the lighter quoteFree() pass; one that holds a quote is counted again block by block, and so are
    // the next few stretches, since quotes tend to come on every line of a list that has them.
    __attribute__((target("avx2,popcnt"))) void addAvx2(const char* bytes, std::size_t n)
    {
        while (n > 0) {
            const std::size_t take = std::min(n, kQuoteFreeStretch);
            if (m_exactStretches > 0 || m_state == State::Quoted || !quoteFree(bytes, take)) {
                m_exactStretches = m_exactStretches > 0 ? m_exactStretches - 1 : kExactStretchesAfterQuote;
                addAvx2Blocks(bytes, take);
            }
            bytes += take;
            n -= take;
        }
    }

    __attribute__((target("avx2,popcnt"))) void addAvx2Blocks(const char* bytes, std::size_t n)
    {
        if (n < 2 * kClassBlock) {
            add<simd::classifyAvx2>(bytes, n);
            return;
        }
        block(bytes, simd::classifyAvx2(bytes), kClassBlock);
        const char* end = bytes + n;
        for (bytes += kClassBlock; end - bytes >= static_cast<std::ptrdiff_t>(kClassBlock); bytes += kClassBlock)
            blockAfterBytes(bytes);
        if (bytes < end)
            block(bytes, classifyTail(simd::classifyAvx2, bytes, static_cast<std::size_t>(end - bytes)),
                static_cast<std::size_t>(end - bytes));
    }

    // Counts n bytes that start outside a quoted item, when they hold no double quote: every CR, LF and comma ends
    // an item, less each LF right after a CR. False, with nothing counted, when they hold a quote.
    __attribute__((target("avx2,popcnt"))) bool quoteFree(const char* bytes, std::size_t n)
    {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i comma = _mm256_set1_epi8(',');
        const __m256i quote = _mm256_set1_epi8('"');
        const auto endsAt = [&](std::size_t i) {
            const char c = bytes[i];
            const bool afterCr = i == 0 ? m_afterCr : bytes[i - 1] == '\r';
            return c == '\r' || c == ',' || (c == '\n' && !afterCr);
        };
        std::int64_t ends = endsAt(0) ? 1 : 0;
        bool quoted = bytes[0] == '"';
        __m256i quotes = _mm256_setzero_si256();
        // From byte 1 on the byte before each is at hand. Each lane of a tally counts to at most 255 before the
        // tally is summed.
        std::size_t i = 1;
        while (n - i >= 32) {
            const std::size_t rounds = std::min<std::size_t>((n - i) / 32, 255);
            __m256i tally = _mm256_setzero_si256();
            for (std::size_t round = 0; round < rounds; ++round, i += 32) {
                const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
                const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i - 1));
                const __m256i isLf = _mm256_cmpeq_epi8(block, lf);
                const __m256i separators = _mm256_or_si256(
                    _mm256_or_si256(isLf, _mm256_cmpeq_epi8(block, cr)), _mm256_cmpeq_epi8(block, comma));
                const __m256i folded = _mm256_and_si256(isLf, _mm256_cmpeq_epi8(before, cr));
                tally = _mm256_sub_epi8(tally, _mm256_andnot_si256(folded, separators));
                quotes = _mm256_or_si256(quotes, _mm256_cmpeq_epi8(block, quote));
            }
            const __m256i sums = _mm256_sad_epu8(tally, _mm256_setzero_si256());
            ends += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2)
                + _mm256_extract_epi64(sums, 3);
        }
        for (; i < n; ++i) {
            quoted = quoted || bytes[i] == '"';
            ends += endsAt(i) ? 1 : 0;
        }
        if (quoted || !_mm256_testz_si256(quotes, quotes))
            return false;
        m_count += ends;
        // What follows the last separator starts the next item.
        std::size_t from = n;
        while (from > 0 && bytes[from - 1] != '\r' && bytes[from - 1] != '\n' && bytes[from - 1] != ',')
            --from;
        const bool text = std::any_of(bytes + from, bytes + n, [](char c) { return c != ' ' && c != '\t'; });
        if (from == 0) {
            m_pending = true;
            if (text)
                m_state = State::Unquoted;
        } else {
            m_pending = from < n;
            m_state = text ? State::Unquoted : State::Start;
        }
        m_afterCr = bytes[n - 1] == '\r';
        return true;
    }
#endif
    // The items ended so far.
    std::int64_t ended() const
    {
        return m_count;
    }
    // All the items, once every byte has been added.
    std::int64_t total() const
    {
        return m_count + (m_pending ? 1 : 0);
    }

private:
    enum class State { Start, Unquoted, Quoted };

    __attribute__((always_inline)) inline void block(const char* bytes, const ByteClasses& classes, std::size_t n)
    {
        if (m_state == State::Quoted || classes.quote != 0) {
            for (std::size_t i = 0; i < n; ++i)
                byte(bytes[i]);
            return;
        }
        const std::uint64_t valid = n == kClassBlock ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << n) - 1;
        const std::uint64_t separators = classes.cr | classes.lf | classes.comma;
        // An LF right after a CR belongs to its line end.
        const std::uint64_t folded = classes.lf & ((classes.cr << 1) | (m_afterCr ? 1 : 0));
        const std::uint64_t ends = separators & ~folded;
        const std::uint64_t content = valid & ~separators;
        m_count += __builtin_popcountll(ends);
        if (ends != 0) {
            const int last = 63 - __builtin_clzll(ends);
            const std::uint64_t after = last == 63 ? 0 : content & (~std::uint64_t { 0 } << (last + 1));
            m_pending = after != 0;
            m_state = (after & ~classes.blank) != 0 ? State::Unquoted : State::Start;
        } else {
            m_pending = m_pending || content != 0;
            if (m_state == State::Start && (content & ~classes.blank) != 0)
                m_state = State::Unquoted;
        }
        m_afterCr = (ends & classes.cr & (std::uint64_t { 1 } << (n - 1))) != 0;
    }

#if defined(__x86_64__)
    struct EndMasks
    {
        std::uint64_t ends; // the separators that end an item: an LF right after a CR is not one
        std::uint64_t quotes;
        std::uint64_t separatorsOrBlanks;
    };

    __attribute__((target("avx2"))) static std::uint32_t mask32(__m256i bytes)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    }

    __attribute__((target("avx2"))) static void endMasks32(const char* p, EndMasks& masks, int shift)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const __m256i lf = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
        const __m256i separators
            = _mm256_or_si256(_mm256_or_si256(lf, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))),
                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
        const __m256i folded = _mm256_and_si256(lf, _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r')));
        const __m256i blanks = _mm256_or_si256(
            _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\t')));
        masks.ends |= static_cast<std::uint64_t>(mask32(_mm256_andnot_si256(folded, separators))) << shift;
        masks.quotes |= static_cast<std::uint64_t>(mask32(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')))) << shift;
        masks.separatorsOrBlanks |= static_cast<std::uint64_t>(mask32(_mm256_or_si256(separators, blanks))) << shift;
    }

    // A whole block whose byte before (bytes[-1]) is readable.
    __attribute__((target("avx2,popcnt"))) __attribute__((always_inline)) inline void blockAfterBytes(const char* bytes)
    {
        EndMasks masks { 0, 0, 0 };
        endMasks32(bytes, masks, 0);
        endMasks32(bytes + 32, masks, 32);
        if (m_state == State::Quoted || masks.quotes != 0) {
            for (std::size_t i = 0; i < kClassBlock; ++i)
                byte(bytes[i]);
            return;
        }
        m_count += __builtin_popcountll(masks.ends);
        if (masks.ends != 0) {
            const int last = 63 - __builtin_clzll(masks.ends);
            // What follows the last end, less the LF of its CR LF: the start of the next item.
            int from = last + 1;
            if (from < 64 && bytes[last] == '\r' && bytes[from] == '\n')
                ++from;
            const std::uint64_t after = from == 64 ? 0 : ~std::uint64_t { 0 } << from;
            m_pending = after != 0;
            m_state = (after & ~masks.separatorsOrBlanks) != 0 ? State::Unquoted : State::Start;
        } else {
            // No end: at most the first byte is the LF of a CR LF, so the block holds item bytes.
            m_pending = true;
            if (m_state == State::Start && ~masks.separatorsOrBlanks != 0)
                m_state = State::Unquoted;
        }
        m_afterCr = bytes[kClassBlock - 1] == '\r';
    }
#endif

    void byte(char c)
    {
        if (m_afterCr && c == '\n') {
            m_afterCr = false;
            return;
        }
        m_afterCr = false;
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd || (c == ',' && m_state != State::Quoted)) {
            ++m_count;
            m_pending = false;
            m_afterCr = c == '\r';
            m_state = State::Start;
            return;
        }
        m_pending = true;
        if (m_state == State::Start && c != ' ' && c != '\t')
            m_state = c == '"' ? State::Quoted : State::Unquoted;
        else if (m_state == State::Quoted && c == '"')
            m_state = State::Unquoted;
    }

    State m_state = State::Start;
    bool m_afterCr = false;
    bool m_pending = false;
    std::int64_t m_count = 0;
    // How many stretches are still counted block by block after one that held a quote.
    int m_exactStretches = 0;
    static constexpr std::size_t kQuoteFreeStretch = 8192;
    static constexpr int kExactStretchesAfterQuote = 16;
};

// The counting loop of each level, the classifier and the population count inlined.
using AddBytes = void (*)(ItemCounter& counter, const char* bytes, std::size_t n);

void addPortable(ItemCounter& counter, const char* bytes, std::size_t n)
{
    counter.add<simd::classifyPortable>(bytes, n);
}

#if defined(__x86_64__)
void addSse2(ItemCounter& counter, const char* bytes, std::size_t n)
{
    counter.add<simd::classifySse2>(bytes, n);
}

__attribute__((target("avx2,popcnt"))) void addAvx2(ItemCounter& counter, const char* bytes, std::size_t n)
{
    counter.addAvx2(bytes, n);
}
#endif

AddBytes countingLoop()
{
    switch (byteClassLevel()) {
#if defined(__x86_64__)
    case ByteClassLevel::Avx2:
        return addAvx2;
    case ByteClassLevel::Sse2:
        return addSse2;
#endif
    default:
        return addPortable;
    }
}

// The running count at each multiple of 1000 from reported on up to count; the result holds the multiple while it
// is reported, so a stop leaves it there.
void reportThousands(const RunContext& context, ScanResult& result, std::int64_t& reported, std::int64_t count)
{
    while (reported + 1000 <= count) {
        reported += 1000;
        result.count = reported;
        context.count(reported);
    }
    result.count = count;
}

} // namespace

ScanResult runAddressCount(const ScanParams& params, const RunContext& context)
{
    ScanResult result;
    result.error = guardedRun(params.inputPath, [&] {
        InputFile input(params.inputPath);
        ByteBuffer buffer(std::clamp<std::size_t>(params.readBufferSize, 3, kStreamReadSize));
        ItemCounter counter;
        const AddBytes add = countingLoop();
        std::int64_t reported = 0;
        // The byte-order mark is looked for in the first three bytes, however many reads they take.
        std::size_t filled = 0;
        while (filled < 3) {
            const std::size_t got = input.read(buffer.data() + filled, buffer.size() - filled);
            if (got == 0)
                break;
            filled += got;
        }
        const std::size_t skip = filled >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        add(counter, buffer.data() + skip, filled - skip);
        reportThousands(context, result, reported, counter.ended());
        while (const std::size_t got = input.read(buffer.data(), buffer.size())) {
            add(counter, buffer.data(), got);
            reportThousands(context, result, reported, counter.ended());
        }
        input.close();
        reportThousands(context, result, reported, counter.total());
    });
    return result;
}

std::string runningCountCaption(std::int64_t count)
{
    return std::to_string(count);
}

std::string addressCountCaption(std::int64_t count)
{
    return "Addresses: " + countText(count);
}

} // namespace quillmark::core
