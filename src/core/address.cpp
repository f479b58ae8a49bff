// SPDX-License-Identifier: MIT
#include "core/address.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_ADDRESS_SANITIZER
#endif
#endif

namespace quillmark::core {

// The parser's pieces. Not in an unnamed namespace: AddressReader keeps a buffer of tokens.
namespace addressing {

enum class Kind { Atom, Quoted, Literal, Special, End };

struct Token
{
    Kind kind = Kind::End;
    std::string_view text;
    bool is(char special) const { return kind == Kind::Special && text.front() == special; }
    bool isWord() const { return kind == Kind::Atom || kind == Kind::Quoted; }
};

} // namespace addressing

struct AddressReader::Buffers
{
    std::vector<addressing::Token> unit; // the mailbox being read
    std::string address; // its addr-spec
    std::string found; // the valid addresses, back to back
    std::vector<std::size_t> ends; // where each ends in found
    std::vector<std::string_view> views;
};

namespace {

using addressing::Kind;
using addressing::Token;

// Blanks, and the specials of RFC 5322 that end an atom.
enum : unsigned char { kBlank = 1, kSpecial = 2 };
constexpr auto kClasses = [] {
    std::array<unsigned char, 256> classes {};
    for (const unsigned char c : std::string_view(" \t\r\n"))
        classes[c] = kBlank;
    for (const unsigned char c : std::string_view("()<>[]:;@\\,.\""))
        classes[c] = kSpecial;
    return classes;
}();

bool isBlank(char c)
{
    return kClasses[static_cast<unsigned char>(c)] == kBlank;
}

bool isSpecial(char c)
{
    return kClasses[static_cast<unsigned char>(c)] == kSpecial;
}

// Splits an address list into atoms, quoted strings, domain literals and specials; blanks, line breaks and
// comments fall away between them. An unclosed quoted string, literal or comment runs to the end of the text.
class Lexer
{
public:
    explicit Lexer(std::string_view text)
        : m_text(text)
    {
    }

    // While an angle address is open, its ">" is a token rather than a blank.
    void setInAngle(bool inAngle) { m_inAngle = inAngle; }

    Token next()
    {
        skipBlanksAndComments();
        if (m_pos >= m_text.size())
            return {};
        const std::size_t start = m_pos;
        const char c = m_text[m_pos];
        // A bracket here starts a domain literal: it follows an "@".
        m_afterAt = c == '@';
        if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            ++m_pos;
            while (m_pos < m_text.size()) {
                const char d = m_text[m_pos++];
                if (d == '\\' && m_pos < m_text.size())
                    ++m_pos;
                else if (d == close)
                    break;
            }
            return { c == '"' ? Kind::Quoted : Kind::Literal, m_text.substr(start, m_pos - start) };
        }
        if (isSpecial(c)) {
            ++m_pos;
            return { Kind::Special, m_text.substr(start, 1) };
        }
        while (m_pos < m_text.size() && kClasses[static_cast<unsigned char>(m_text[m_pos])] == 0)
            ++m_pos;
        return { Kind::Atom, m_text.substr(start, m_pos - start) };
    }

private:
    void skipBlanksAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (isBlank(c) || c == ')' || c == ']' || (c == '>' && !m_inAngle) || (c == '[' && !m_afterAt)) {
                // Brackets that start no literal or close nothing, and a ")" that closes a comment begun on an
                // earlier line, read as blanks: "[ Name <a@x.example> ]", "[a@x.example, Name]",
                // "a@x.example), and", "<a@x.example, b@x.example>". (An angle address reads its own ">".)
                ++m_pos;
            } else if (c == '(') {
                ++m_pos;
                for (int depth = 1; depth > 0 && m_pos < m_text.size();) {
                    const char d = m_text[m_pos++];
                    if (d == '\\' && m_pos < m_text.size())
                        ++m_pos;
                    else if (d == '(')
                        ++depth;
                    else if (d == ')')
                        --depth;
                }
            } else {
                return;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_afterAt = false; // the last token was "@"
    bool m_inAngle = false; // an angle address is open: its ">" is a token
};

// A word or literal as written; a quoted string or literal without the line breaks of folding (an atom holds
// none).
void appendWord(std::string& to, const Token& token)
{
    if (token.kind == Kind::Atom) {
        to.append(token.text);
        return;
    }
    for (const char c : token.text) {
        if (c != '\r' && c != '\n')
            to.push_back(c);
    }
}

// The content of a quoted string, its escapes resolved.
std::string unquote(std::string_view quoted)
{
    quoted.remove_prefix(1);
    if (!quoted.empty() && quoted.back() == '"')
        quoted.remove_suffix(1);
    std::string content;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        content.push_back(quoted[i]);
    }
    return content;
}

// Reads an address list and hands each addr-spec to emit (a std::string_view, valid for the call). unit and
// address are working memory that the caller may keep from one list to the next.
template <typename Emit> class ListParser
{
public:
    ListParser(std::string_view text, std::vector<Token>& unit, std::string& address, Emit& emit, bool inner)
        : m_lexer(text)
        , m_unit(unit)
        , m_address(address)
        , m_emit(emit)
        , m_inner(inner)
    {
        m_unit.clear();
    }

    void run()
    {
        for (;;) {
            const Token token = m_lexer.next();
            if (token.kind == Kind::End) {
                finishMailbox();
                return;
            }
            if (token.is(',') || token.is(';') || token.is(':')) {
                // A colon ends a group's name, which gives no address; but an address before a colon, as in
                // "anna@example.com (3):", is read.
                finishMailbox();
            } else if (token.is('<')) {
                m_unit.clear(); // the display name
                angleAddress();
            } else {
                add(token);
            }
        }
    }

private:
    // Every token adds at least one byte to an addr-spec, so a mailbox of more tokens than an address has bytes
    // is none; its tokens are not kept, which holds the memory a hostile line costs to the line itself.
    void add(const Token& token)
    {
        if (m_unit.size() <= kMaxAddress)
            m_unit.push_back(token);
    }

    // The addr-spec of an angle address, from after its "<" to its ">" (or the end of the text). An obsolete
    // route before it, "@relay.net,@hub.org:", is dropped.
    void angleAddress()
    {
        m_lexer.setInAngle(true);
        for (Token token = m_lexer.next(); token.kind != Kind::End && !token.is('>'); token = m_lexer.next()) {
            const bool route = !m_unit.empty() && (m_unit.front().is('@') || m_unit.front().is(','));
            if (token.is('<'))
                m_unit.clear();
            else if (token.is(',') && !m_unit.empty() && !route)
                break; // "<anna@example.com, Bob": the ">" is missing
            else
                add(token);
        }
        m_lexer.setInAngle(false);
        if (!m_unit.empty() && (m_unit.front().is('@') || m_unit.front().is(','))) {
            std::size_t colon = 0;
            while (colon < m_unit.size() && !m_unit[colon].is(':'))
                ++colon;
            m_unit.erase(
                m_unit.begin(), m_unit.begin() + static_cast<std::ptrdiff_t>(std::min(colon + 1, m_unit.size())));
        }
        finishMailbox();
    }

    // The mailbox gathered in m_unit, read as an addr-spec: words joined by dots, "@", atoms joined by dots or
    // a domain literal.
    void finishMailbox()
    {
        readMailbox(m_unit);
        m_unit.clear();
    }

    void readMailbox(const std::vector<Token>& unit)
    {
        if (unit.empty())
            return;
        if (unit.size() == 1 && unit.front().kind == Kind::Quoted && !m_inner) {
            const std::string content = unquote(unit.front().text);
            if (content.find('@') != std::string::npos) {
                std::vector<Token> innerUnit;
                std::string innerAddress;
                ListParser(content, innerUnit, innerAddress, m_emit, true).run();
            }
            return;
        }
        std::string& address = m_address;
        address.clear();
        std::size_t i = 0;
        bool afterWord = false;
        for (; i < unit.size() && !unit[i].is('@'); ++i) {
            if (unit[i].isWord() && !afterWord) {
                appendWord(address, unit[i]);
                afterWord = true;
            } else if (unit[i].is('.')) {
                address.push_back('.');
                afterWord = false;
            } else {
                return; // two words side by side, or a stray special
            }
        }
        if (i == unit.size() || address.empty())
            return;
        address.push_back('@');
        const std::size_t domainStart = address.size();
        afterWord = false;
        for (++i; i < unit.size(); ++i) {
            const Kind kind = unit[i].kind;
            if ((kind == Kind::Atom || kind == Kind::Literal) && !afterWord) {
                appendWord(address, unit[i]);
                afterWord = true;
            } else if (unit[i].is('.')) {
                address.push_back('.');
                afterWord = false;
            } else {
                return;
            }
        }
        if (address.size() == domainStart)
            return;
        m_emit(std::string_view(address));
    }

    Lexer m_lexer;
    std::vector<Token>& m_unit;
    std::string& m_address;
    Emit& m_emit;
    bool m_inner;
};

constexpr bool isAtext(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '/':
    case '=':
    case '?':
    case '^':
    case '_':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~':
        return true;
    default:
        return false;
    }
}

constexpr bool isLetterOrDigit(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the well-formed UTF-8 sequence of a character above U+007F at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

// The length of the character at text[i]: 1 for an ASCII byte that accepted allows, the sequence's length for
// well-formed UTF-8 beyond ASCII, and 0 for anything else.
template <class Accepted> std::size_t characterLength(std::string_view text, std::size_t i, Accepted accepted)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return accepted(c) ? 1 : 0;
    return utf8Length(text, i);
}

// A visible ASCII character, a space or a tab: what a quoted string holds, escaped or not.
bool isVisibleOrBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || (c >= 33 && c <= 126);
}

// atoms of atext (and UTF-8 beyond ASCII) joined by single dots.
bool isDotAtom(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '.') {
            if (text[i + 1] == '.')
                return false;
            ++i;
        } else if (const std::size_t length = characterLength(text, i, isAtext)) {
            i += length;
        } else {
            return false;
        }
    }
    return true;
}

// The length of the quoted string at the start of text (quotes included), or 0 when text does not start with a
// well-formed one.
std::size_t quotedStringLength(std::string_view text)
{
    if (text.empty() || text.front() != '"')
        return 0;
    for (std::size_t i = 1; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1;
        if (c == '\\') {
            if (i + 1 == text.size())
                return 0;
            const std::size_t length = characterLength(text, i + 1, isVisibleOrBlank);
            if (length == 0)
                return 0;
            i += 1 + length;
        } else if (const std::size_t length = characterLength(text, i, isVisibleOrBlank)) {
            i += length;
        } else {
            return 0;
        }
    }
    return 0;
}

bool isLabel(std::string_view label)
{
    if (label.empty() || label.size() > kMaxDomainLabel || label.front() == '-' || label.back() == '-')
        return false;
    for (std::size_t i = 0; i < label.size();) {
        const std::size_t length
            = characterLength(label, i, [](unsigned char c) { return isLetterOrDigit(c) || c == '-'; });
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isDomainName(std::string_view domain)
{
    for (;;) {
        const std::size_t dot = domain.find('.');
        if (!isLabel(domain.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        domain.remove_prefix(dot + 1);
    }
}

bool isIpv4(std::string_view text)
{
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        int value = 0;
        while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + (text[digits++] - '0');
        if (digits == 0 || value > 255)
            return false;
        text.remove_prefix(digits);
    }
    return text.empty();
}

// Groups of one to four hex digits joined by ":"; their number, or -1 when text is not that. Empty text has none.
int hexGroups(std::string_view text)
{
    if (text.empty())
        return 0;
    int groups = 0;
    for (;;) {
        std::size_t digits = 0;
        while (digits < text.size() && isHexDigit(text[digits]))
            ++digits;
        if (digits == 0 || digits > 4)
            return -1;
        ++groups;
        text.remove_prefix(digits);
        if (text.empty())
            return groups;
        if (text.front() != ':')
            return -1;
        text.remove_prefix(1);
    }
}

// An IPv6 address: eight groups, or fewer with one "::"; the last two groups may be written as an IPv4 address.
bool isIpv6(std::string_view text)
{
    int groups = 8;
    if (const std::size_t lastColon = text.rfind(':');
        lastColon != std::string_view::npos && text.find('.', lastColon) != std::string_view::npos) {
        if (!isIpv4(text.substr(lastColon + 1)))
            return false;
        groups = 6;
        // Keep the colon of a "::" that ends just before the IPv4 part.
        text = text.substr(0, lastColon > 0 && text[lastColon - 1] == ':' ? lastColon + 1 : lastColon);
    }
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos)
        return hexGroups(text) == groups;
    const int before = hexGroups(text.substr(0, gap));
    const int after = hexGroups(text.substr(gap + 2));
    return before >= 0 && after >= 0 && before + after <= groups - 2;
}

// "[" an IPv4 address, "IPv6:" and an IPv6 address, or a tag of letters, digits and hyphens, ":" and printable
// ASCII other than brackets and backslash "]".
bool isAddressLiteral(std::string_view literal)
{
    if (literal.size() < 2 || literal.front() != '[' || literal.back() != ']')
        return false;
    const std::string_view content = literal.substr(1, literal.size() - 2);
    if (isIpv4(content))
        return true;
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view tag = content.substr(0, colon);
    const std::string_view rest = content.substr(colon + 1);
    if (tag.size() == 4 && (tag[0] == 'I' || tag[0] == 'i') && (tag[1] == 'P' || tag[1] == 'p')
        && (tag[2] == 'V' || tag[2] == 'v') && tag[3] == '6')
        return isIpv6(rest);
    if (tag.back() == '-')
        return false;
    for (const char c : tag) {
        if (!isLetterOrDigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    if (rest.empty())
        return false;
    for (const char c : rest) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 33 || b > 126 || c == '[' || c == ']' || c == '\\')
            return false;
    }
    return true;
}

// The bytes of a plain address, by what they may be in it.
enum : unsigned char { kPlainAtext = 1, kPlainLabel = 2, kPlainDot = 4, kPlainAt = 8 };
constexpr auto kPlainClasses = [] {
    std::array<unsigned char, 256> classes {};
    for (unsigned c = 0; c < 0x80; ++c) {
        if (isAtext(static_cast<unsigned char>(c)))
            classes[c] |= kPlainAtext;
        if (isLetterOrDigit(static_cast<unsigned char>(c)) || c == '-')
            classes[c] |= kPlainLabel;
    }
    classes['.'] = kPlainDot;
    classes['@'] = kPlainAt;
    return classes;
}();

// A label of a plain domain, text[start, end), its bytes already known to be letters, digits and hyphens.
bool isPlainLabel(const unsigned char* text, std::size_t start, std::size_t end)
{
    return end > start && end - start <= kMaxDomainLabel && text[start] != '-' && text[end - 1] != '-';
}

#if defined(__SSE2__)
// plainAddressAt for an address of at most 64 bytes, sixteen bytes at a time: a bit mask of the bytes of each kind,
// then each rule as operations on the masks.
std::size_t shortPlainAddressAt(std::string_view address)
{
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t size = address.size();
    // The address is read in blocks of sixteen bytes, the last one running past its end: in place when the blocks
    // lie in the page of its first byte (a page is mapped whole, and the bytes past the end fall outside every mask
    // below), else from a copy. A build with the address sanitizer always reads a copy.
    const char* bytes = address.data();
    alignas(16) char copy[64];
#if !defined(QUILLMARK_ADDRESS_SANITIZER)
    constexpr std::uintptr_t kPage = 4096;
    if ((reinterpret_cast<std::uintptr_t>(bytes) % kPage) + ((size + 15) & ~std::size_t { 15 }) > kPage)
#endif
    {
        std::memset(copy, 0, sizeof copy);
        std::memcpy(copy, bytes, size);
        bytes = copy;
    }
    std::uint64_t ats = 0, dots = 0, hyphens = 0, atext = 0, labelBytes = 0;
    for (std::size_t k = 0; 16 * k < size; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        const auto bits
            = [k](__m128i m) { return std::uint64_t { static_cast<std::uint16_t>(_mm_movemask_epi8(m)) } << (16 * k); };
        const auto is = [](__m128i of, char c) { return _mm_cmpeq_epi8(of, _mm_set1_epi8(c)); };
        // Signed compares: bytes beyond ASCII are negative and fall in no range.
        const auto in = [](__m128i of, char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(of, _mm_set1_epi8(static_cast<char>(low - 1))),
                _mm_cmplt_epi8(of, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        const __m128i at = is(v, '@');
        const __m128i dot = is(v, '.');
        const __m128i hyphen = is(v, '-');
        const __m128i letter = in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i letterOrDigit = _mm_or_si128(letter, in(v, '0', '9'));
        // atext: the visible characters but the specials "(),.:;<>@[\]
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_or_si128(is(v, '"'), in(v, '(', ')')), is(v, ',')),
            _mm_or_si128(
                _mm_or_si128(in(v, ':', '<'), is(v, '>')), _mm_or_si128(in(v, '[', ']'), _mm_or_si128(dot, at))));
        ats |= bits(at);
        dots |= bits(dot);
        hyphens |= bits(hyphen);
        atext |= bits(_mm_andnot_si128(special, in(v, '!', '~')));
        labelBytes |= bits(_mm_or_si128(letterOrDigit, hyphen));
    }
    const std::uint64_t within = size == 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << size) - 1;
    ats &= within;
    if (ats == 0 || (ats & (ats - 1)) != 0)
        return none; // one "@"
    const auto at = static_cast<std::size_t>(__builtin_ctzll(ats));
    const std::uint64_t local = ats - 1;
    const std::uint64_t domain = within & ~local & ~ats;
    if (at == 0 || domain == 0)
        return none;
    // The local part: atext and dots, no dot at either end, no two side by side (at most 63 bytes here).
    const std::uint64_t localDots = dots & local;
    if (((atext | dots) & local) != local || (localDots & 1) != 0 || ((localDots >> (at - 1)) & 1) != 0
        || (localDots & (localDots >> 1)) != 0)
        return none;
    // The domain: letters, digits, hyphens and dots; neither a dot nor a hyphen at a label's end (at most 62
    // bytes here, so no label is too long).
    const std::uint64_t domainDots = dots & domain;
    const std::uint64_t labelEnds = (std::uint64_t { 1 } << (at + 1)) | (std::uint64_t { 1 } << (size - 1))
        | (domainDots << 1) | (domainDots >> 1);
    if (((labelBytes | dots) & domain) != domain || ((domainDots | (hyphens & domain)) & labelEnds) != 0)
        return none;
    return at;
}
#endif

} // namespace

std::size_t plainAddressAt(std::string_view address)
{
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t size = address.size();
#if defined(__SSE2__)
    if (size <= 64)
        return shortPlainAddressAt(address);
#endif
    if (size > kMaxAddress)
        return none;
    const auto* text = reinterpret_cast<const unsigned char*>(address.data());
    // The local part: atext, single dots between atoms.
    std::size_t i = 0;
    bool afterDot = true; // nor may the local part start with a dot
    for (;; ++i) {
        if (i == size)
            return none;
        const unsigned char kind = kPlainClasses[text[i]];
        if (kind & kPlainAtext) {
            afterDot = false;
        } else if (kind == kPlainDot && !afterDot) {
            afterDot = true;
        } else if (kind == kPlainAt) {
            break;
        } else {
            return none;
        }
    }
    const std::size_t at = i;
    if (afterDot || at > kMaxLocalPart)
        return none;
    // The domain: labels joined by dots.
    std::size_t label = at + 1;
    for (i = label; i < size; ++i) {
        const unsigned char kind = kPlainClasses[text[i]];
        if (kind & kPlainLabel)
            continue;
        if (kind != kPlainDot || !isPlainLabel(text, label, i))
            return none;
        label = i + 1;
    }
    return isPlainLabel(text, label, size) ? at : none;
}

void parseAddressList(std::string_view text, std::vector<std::string>& out)
{
    std::vector<Token> unit;
    std::string address;
    auto emit = [&out](std::string_view found) { out.emplace_back(found); };
    ListParser(text, unit, address, emit, false).run();
}

bool isValidAddress(std::string_view address)
{
    if (address.size() > kMaxAddress)
        return false;
    std::size_t at;
    if (!address.empty() && address.front() == '"') {
        at = quotedStringLength(address);
        if (at == 0 || at >= address.size() || address[at] != '@')
            return false;
    } else {
        at = address.find('@');
        if (at == std::string_view::npos || !isDotAtom(address.substr(0, at)))
            return false;
    }
    if (at > kMaxLocalPart)
        return false;
    const std::string_view domain = address.substr(at + 1);
    if (domain.empty() || domain.size() > kMaxDomain)
        return false;
    return domain.front() == '[' ? isAddressLiteral(domain) : isDomainName(domain);
}

std::string_view addressDomain(std::string_view validAddress)
{
    const std::size_t at = !validAddress.empty() && validAddress.front() == '"' ? quotedStringLength(validAddress)
                                                                                : validAddress.find('@');
    return at < validAddress.size() ? validAddress.substr(at + 1) : std::string_view {};
}

void appendValidAddresses(std::string_view text, std::vector<std::string>& out)
{
    AddressReader reader;
    for (const std::string_view address : reader.validAddresses(text))
        out.emplace_back(address);
}

AddressReader::AddressReader()
    : m_buffers(std::make_unique<Buffers>())
{
}

AddressReader::~AddressReader() = default;

const std::vector<std::string_view>& AddressReader::validAddresses(std::string_view text)
{
    Buffers& b = *m_buffers;
    b.found.clear();
    b.ends.clear();
    auto emit = [&b](std::string_view address) {
        if (isValidAddress(address)) {
            b.found.append(address);
            b.ends.push_back(b.found.size());
        }
    };
    ListParser(text, b.unit, b.address, emit, false).run();
    b.views.clear();
    std::size_t start = 0;
    for (const std::size_t end : b.ends) {
        b.views.emplace_back(b.found.data() + start, end - start);
        start = end;
    }
    return b.views;
}

} // namespace quillmark::core
