// SPDX-License-Identifier: MIT
#include "core/scan_mail.h"

#include "core/address.h"
#include "core/byte_classes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillmark::core {

namespace {

enum class Header { Other, From, ReplyTo };

// Which header a header line starts, and where its value starts. A header line is a name of printable ASCII
// other than the colon, blanks allowed before the colon, then the colon; nullopt for any other line.
std::optional<std::pair<Header, std::size_t>> headerLine(std::string_view line)
{
    std::size_t colon = 0;
    while (colon < line.size() && line[colon] != ':') {
        const auto c = static_cast<unsigned char>(line[colon]);
        if (c < 33 || c > 126)
            break;
        ++colon;
    }
    if (colon == 0)
        return std::nullopt;
    std::size_t nameEnd = colon;
    while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t'))
        ++colon;
    if (colon == line.size() || line[colon] != ':')
        return std::nullopt;
    const std::string_view name = line.substr(0, nameEnd);
    Header header = Header::Other;
    if (name.size() == 4 && startsWithNoCase(name, "FROM"))
        header = Header::From;
    else if (name.size() == 8 && startsWithNoCase(name, "REPLY-TO"))
        header = Header::ReplyTo;
    return std::make_pair(header, colon + 1);
}

// Both forms start by telling that the files are open.
struct MailAction : PieceAction
{
    static void start(ScanPass& pass) { pass.context.step(&ProgressSink::filesOpened); }
};

constexpr std::string_view kFrom = "FROM:";
constexpr std::string_view kReplyTo = "REPLY-TO:";

inline bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The names a run takes, and where in a stretch of bytes one of them stands (letters in any case). Most bytes of
// a mail folder start no name: blocks of bytes are tested at once for a taken name's first letter in either case
// with a colon where that name ends, and only the places that pass are compared in full.
class NameFinder
{
public:
    NameFinder(bool takeFrom, bool takeReplyTo)
        : m_from(takeFrom)
        , m_replyTo(takeReplyTo)
        // The head test sets a byte's 0x20 bit, which a zero never matches: a name not taken is never a candidate.
        , m_fromHead(takeFrom ? 'f' : '\0')
        , m_replyHead(takeReplyTo ? 'r' : '\0')
        , m_level(byteClassLevel())
    {
    }

    // The first place in [begin, end) where a taken name stands whole, or end.
    const char* find(const char* begin, const char* end) const
    {
        if (!m_from && !m_replyTo)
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

    // The value of an item that starts with a taken name (Reply-To looked for first): what follows the name's colon.
    std::optional<std::string_view> value(std::string_view item) const
    {
        if (m_replyTo && startsWithNoCase(item, kReplyTo))
            return item.substr(kReplyTo.size());
        if (m_from && startsWithNoCase(item, kFrom))
            return item.substr(kFrom.size());
        return std::nullopt;
    }

private:
    bool standsAt(const char* p, const char* end) const
    {
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        return (m_from && startsWithNoCase(rest, kFrom)) || (m_replyTo && startsWithNoCase(rest, kReplyTo));
    }

    const char* findPortable(const char* p, const char* end) const
    {
        for (; p < end; ++p) {
            const char head = static_cast<char>(*p | 0x20);
            if ((head == m_fromHead || head == m_replyHead) && standsAt(p, end))
                return p;
        }
        return end;
    }

    // The candidates among the starts [p, p + bits' width), bit i for p + i, walked in order.
    template <class Bits> const char* walk(const char* p, const char* end, Bits bits) const
    {
        while (bits != 0) {
            const char* candidate = p + __builtin_ctzll(bits);
            if (standsAt(candidate, end))
                return candidate;
            bits &= bits - 1;
        }
        return nullptr;
    }

#if defined(__x86_64__)
    // A block of starts reads up to the colon of "REPLY-TO:", 8 bytes past its last start.
    static constexpr std::ptrdiff_t kColonReach = static_cast<std::ptrdiff_t>(kReplyTo.size() - 1);

    const char* findSse2(const char* p, const char* end) const
    {
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i fromHead = _mm_set1_epi8(m_fromHead);
        const __m128i replyHead = _mm_set1_epi8(m_replyHead);
        const __m128i colon = _mm_set1_epi8(':');
        for (; end - p >= 16 + kColonReach; p += 16) {
            const __m128i heads = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), caseBit);
            const __m128i fromColon = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), colon);
            const __m128i replyColon = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), colon);
            const __m128i hits = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(heads, fromHead), fromColon),
                _mm_and_si128(_mm_cmpeq_epi8(heads, replyHead), replyColon));
            const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)));
            if (const char* found = walk(p, end, bits))
                return found;
        }
        return findPortable(p, end);
    }

    __attribute__((target("avx2"))) static std::uint64_t candidates32(
        const char* p, __m256i fromHead, __m256i replyHead)
    {
        const __m256i heads
            = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(0x20));
        const __m256i colon = _mm256_set1_epi8(':');
        const __m256i fromColon = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4)), colon);
        const __m256i replyColon
            = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), colon);
        const __m256i hits = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(heads, fromHead), fromColon),
            _mm256_and_si256(_mm256_cmpeq_epi8(heads, replyHead), replyColon));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
    }

    __attribute__((target("avx2"))) const char* findAvx2(const char* p, const char* end) const
    {
        const __m256i fromHead = _mm256_set1_epi8(m_fromHead);
        const __m256i replyHead = _mm256_set1_epi8(m_replyHead);
        for (; end - p >= 64 + kColonReach; p += 64) {
            const std::uint64_t bits
                = candidates32(p, fromHead, replyHead) | (candidates32(p + 32, fromHead, replyHead) << 32);
            if (bits == 0)
                continue;
            if (const char* found = walk(p, end, bits))
                return found;
        }
        return findSse2(p, end);
    }
#endif

    bool m_from;
    bool m_replyTo;
    char m_fromHead;
    char m_replyHead;
    ByteClassLevel m_level;
};

// The designed scan, every From and Reply-To item's value as it stands, over the file's bytes rather than item by
// item: only a line where a taken name stands, and a line where the bar is due, is read item by item (items never
// run across a line end); every other line is passed over unread.
class MailValues
{
public:
    MailValues(ScanPass& pass, InputFile& input)
        : m_pass(pass)
        , m_input(input)
        , m_names(pass.params.takeFrom, pass.params.takeReplyTo)
        , m_percent(pass.context, pass.length)
        , m_buffer(std::max<std::size_t>(pass.params.readBufferSize, 1))
    {
    }

    void run()
    {
        MailAction::start(m_pass);
        // A UTF-8 byte-order mark at the start of the file is passed over, as item reading does.
        while (m_end < 3 && readMore()) { }
        if (m_end >= 3 && std::memcmp(m_buffer.data(), "\xEF\xBB\xBF", 3) == 0)
            m_pos = m_noLineEnd = 3;
        for (;;) {
            // What was read is scanned before more is read: the buffer grows only for a line longer than it.
            const std::size_t cut = m_eof ? m_end : wholeLinesEnd();
            if (cut > m_pos)
                scanLines(cut);
            if (m_eof)
                return;
            readMore();
        }
    }

private:
    // The 1-based file position of buffer index i, as the readers tell it.
    std::int64_t position(std::size_t i) const { return m_base + static_cast<std::int64_t>(i) + 1; }

    // Reads more bytes after m_end, keeping those from m_pos on (moved to the buffer's start); the buffer doubles
    // when they fill it. False at the end of the file.
    bool readMore()
    {
        if (m_eof)
            return false;
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_base += static_cast<std::int64_t>(m_pos);
            m_end -= m_pos;
            m_noLineEnd -= m_pos;
            m_pos = 0;
        }
        if (m_end == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        const std::size_t got = m_input.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got == 0) {
            m_eof = true;
            return false;
        }
        m_end += got;
        return true;
    }

    // Where the last whole line among the bytes read ends, its line end included; m_pos when there is none. The
    // last byte read is left out: a CR there may yet be followed by its LF.
    std::size_t wholeLinesEnd()
    {
        if (m_end == m_pos)
            return m_pos;
        const char* data = m_buffer.data();
        for (std::size_t k = m_end - 1; k > m_noLineEnd;) {
            --k;
            if (isLineEnd(data[k]))
                return k + 1 + (data[k] == '\r' && data[k + 1] == '\n' ? 1 : 0);
        }
        m_noLineEnd = m_end - 1;
        return m_pos;
    }

    // The whole lines [m_pos, cut): those with a taken name or where the bar is due read item by item.
    void scanLines(std::size_t cut)
    {
        const char* data = m_buffer.data();
        std::size_t cursor = m_pos; // always a line's start
        while (cursor < cut) {
            std::size_t target = static_cast<std::size_t>(m_names.find(data + cursor, data + cut) - data);
            // The bar is next due after the first item that ends at index due or later: one in the line that
            // holds byte due - 1.
            const std::int64_t dueByte = m_percent.due() - m_base - 2;
            if (dueByte < static_cast<std::int64_t>(target))
                target = std::max(cursor, static_cast<std::size_t>(std::max<std::int64_t>(dueByte, 0)));
            if (target >= cut)
                break;
            if (data[target] == '\n' && target > cursor && data[target - 1] == '\r')
                --target; // the LF of a CR LF: the line the CR ends
            std::size_t begin = target;
            while (begin > cursor && !isLineEnd(data[begin - 1]))
                --begin;
            std::size_t end = target;
            while (end < cut && !isLineEnd(data[end]))
                ++end;
            std::size_t next = end;
            if (end < cut)
                next = end + 1 + (data[end] == '\r' && end + 1 < cut && data[end + 1] == '\n' ? 1 : 0);
            readLine(begin, end, next);
            cursor = next;
        }
        m_pos = m_noLineEnd = cut;
    }

    // The items of the line [begin, end) whose line end runs to next (next is end at the end of a file that ends
    // without one), read as ItemReader reads them: each item of a taken name written, the bar told after each.
    void readLine(std::size_t begin, std::size_t end, std::size_t next)
    {
        for (std::size_t p = begin; p != next;) { // a comma at the very end of the file starts no item
            const Item item = itemAt(p, end, next);
            if (const auto value = m_names.value(item.text))
                m_pass.write(*value);
            m_percent.after(position(item.after));
            if (item.after == next)
                return;
            p = item.after;
        }
    }

    struct Item
    {
        std::string_view text;
        std::size_t after; // the index after its comma or line end
    };

    // The item that starts at p in the line that ends at end (its line end running to next).
    Item itemAt(std::size_t p, std::size_t end, std::size_t next) const
    {
        const char* data = m_buffer.data();
        const auto find = [&](std::size_t from, char c) {
            const void* hit = std::memchr(data + from, c, end - from);
            return hit == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        };
        while (p < end && isBlank(data[p]))
            ++p;
        std::size_t textBegin = p;
        std::size_t textEnd = 0;
        std::size_t comma = end;
        if (p < end && data[p] == '"') {
            // Up to the closing quote (or the line end); what follows it up to the comma is dropped.
            textBegin = p + 1;
            textEnd = find(textBegin, '"');
            if (textEnd < end)
                comma = find(textEnd + 1, ',');
        } else {
            comma = find(p, ',');
            textEnd = comma;
            while (textEnd > p && isBlank(data[textEnd - 1]))
                --textEnd;
        }
        return { { data + textBegin, textEnd - textBegin }, comma < end ? comma + 1 : next };
    }

    ScanPass& m_pass;
    InputFile& m_input;
    NameFinder m_names;
    ThousandthPercent m_percent;
    ByteBuffer m_buffer;
    std::size_t m_pos = 0; // the first byte not yet scanned: a line's start
    std::size_t m_end = 0; // the end of the bytes read
    std::size_t m_noLineEnd = 0; // [m_pos, m_noLineEnd) is known to hold no CR or LF
    std::int64_t m_base = 0; // the file offset of the buffer's first byte
    bool m_eof = false;
};

// The scan in its Addresses only mode: each message's header block, folded headers unfolded.
class MailAddresses : public MailAction
{
public:
    void start(ScanPass& pass)
    {
        MailAction::start(pass);
        m_percent.emplace(pass.context, pass.length);
    }

    void piece(ScanPass& pass, std::string_view line, std::int64_t position)
    {
        m_percent->after(position);
        if (line.size() >= 5 && line.substr(0, 5) == "From ") {
            finishHeader(pass);
            m_inHeaders = true;
            return;
        }
        if (!m_inHeaders)
            return;
        if (line.empty()) {
            finishHeader(pass);
            m_inHeaders = false;
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (m_taking)
                m_value.append(line); // unfolding takes away the line break only
            return;
        }
        finishHeader(pass);
        startHeader(pass.params, line);
    }

    void finish(ScanPass& pass) { finishHeader(pass); }

private:
    // A line that starts a header, or the body.
    void startHeader(const ScanParams& params, std::string_view line)
    {
        const auto header = headerLine(line);
        if (!header) {
            m_inHeaders = false; // text without a header name: the body has begun
            return;
        }
        m_taking = (header->first == Header::From && params.takeFrom)
            || (header->first == Header::ReplyTo && params.takeReplyTo);
        if (m_taking)
            m_value.assign(line.substr(header->second));
    }

    void finishHeader(ScanPass& pass)
    {
        if (!m_taking)
            return;
        m_taking = false;
        for (const std::string_view address : m_addresses.validAddresses(m_value))
            pass.write(address);
    }

    std::optional<ThousandthPercent> m_percent;
    AddressReader m_addresses;
    bool m_inHeaders = true; // the start of the file starts a message
    bool m_taking = false; // the header being read is one to take
    std::string m_value; // its value so far, unfolded
};

} // namespace

ScanResult runMailScan(const ScanParams& params, const RunContext& context)
{
    if (params.addressesOnly)
        return runScanFrame<LineReader>(params, context, true, MailAddresses());
    return runScanPass(params, context, true, [](ScanPass& pass, InputFile& input) { MailValues(pass, input).run(); });
}

std::string mailScanCaption(std::int64_t count)
{
    return std::to_string(count);
}

} // namespace quillmark::core
