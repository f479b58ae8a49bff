// SPDX-License-Identifier: MIT
#include "core/mailto.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quillmark::core {

namespace {

// name is written without "&" and ";"; legacy marks names also read without their ";". The table
// below must stay sorted by name in byte order, upper case first, for findNamed()'s binary search.
struct NamedReference
{
    std::string_view name;
    std::string_view text; // UTF-8
    bool legacy; // also read without its ";"
};

// The named references of HTML whose character is printable ASCII, a tab, a line feed or Latin-1, sorted by name.
constexpr NamedReference kNamedReferences[] = {
    { "AElig", "\xC3\x86", true },
    { "AMP", "&", true },
    { "Aacute", "\xC3\x81", true },
    { "Acirc", "\xC3\x82", true },
    { "Agrave", "\xC3\x80", true },
    { "Aring", "\xC3\x85", true },
    { "Atilde", "\xC3\x83", true },
    { "Auml", "\xC3\x84", true },
    { "COPY", "\xC2\xA9", true },
    { "Ccedil", "\xC3\x87", true },
    { "Cedilla", "\xC2\xB8", false },
    { "CenterDot", "\xC2\xB7", false },
    { "DiacriticalAcute", "\xC2\xB4", false },
    { "DiacriticalGrave", "`", false },
    { "Dot", "\xC2\xA8", false },
    { "DoubleDot", "\xC2\xA8", false },
    { "ETH", "\xC3\x90", true },
    { "Eacute", "\xC3\x89", true },
    { "Ecirc", "\xC3\x8A", true },
    { "Egrave", "\xC3\x88", true },
    { "Euml", "\xC3\x8B", true },
    { "GT", ">", true },
    { "Hat", "^", false },
    { "Iacute", "\xC3\x8D", true },
    { "Icirc", "\xC3\x8E", true },
    { "Igrave", "\xC3\x8C", true },
    { "Iuml", "\xC3\x8F", true },
    { "LT", "<", true },
    { "NewLine", "\x0A", false },
    { "NonBreakingSpace", "\xC2\xA0", false },
    { "Ntilde", "\xC3\x91", true },
    { "Oacute", "\xC3\x93", true },
    { "Ocirc", "\xC3\x94", true },
    { "Ograve", "\xC3\x92", true },
    { "Oslash", "\xC3\x98", true },
    { "Otilde", "\xC3\x95", true },
    { "Ouml", "\xC3\x96", true },
    { "PlusMinus", "\xC2\xB1", false },
    { "QUOT", "\x22", true },
    { "REG", "\xC2\xAE", true },
    { "THORN", "\xC3\x9E", true },
    { "Tab", "\x09", false },
    { "Uacute", "\xC3\x9A", true },
    { "Ucirc", "\xC3\x9B", true },
    { "Ugrave", "\xC3\x99", true },
    { "UnderBar", "_", false },
    { "Uuml", "\xC3\x9C", true },
    { "VerticalLine", "|", false },
    { "Yacute", "\xC3\x9D", true },
    { "aacute", "\xC3\xA1", true },
    { "acirc", "\xC3\xA2", true },
    { "acute", "\xC2\xB4", true },
    { "aelig", "\xC3\xA6", true },
    { "agrave", "\xC3\xA0", true },
    { "amp", "&", true },
    { "angst", "\xC3\x85", false },
    { "apos", "'", false },
    { "aring", "\xC3\xA5", true },
    { "ast", "*", false },
    { "atilde", "\xC3\xA3", true },
    { "auml", "\xC3\xA4", true },
    { "brvbar", "\xC2\xA6", true },
    { "bsol", "\x5C", false },
    { "ccedil", "\xC3\xA7", true },
    { "cedil", "\xC2\xB8", true },
    { "cent", "\xC2\xA2", true },
    { "centerdot", "\xC2\xB7", false },
    { "circledR", "\xC2\xAE", false },
    { "colon", ":", false },
    { "comma", ",", false },
    { "commat", "@", false },
    { "copy", "\xC2\xA9", true },
    { "curren", "\xC2\xA4", true },
    { "deg", "\xC2\xB0", true },
    { "die", "\xC2\xA8", false },
    { "div", "\xC3\xB7", false },
    { "divide", "\xC3\xB7", true },
    { "dollar", "$", false },
    { "eacute", "\xC3\xA9", true },
    { "ecirc", "\xC3\xAA", true },
    { "egrave", "\xC3\xA8", true },
    { "equals", "=", false },
    { "eth", "\xC3\xB0", true },
    { "euml", "\xC3\xAB", true },
    { "excl", "!", false },
    { "frac12", "\xC2\xBD", true },
    { "frac14", "\xC2\xBC", true },
    { "frac34", "\xC2\xBE", true },
    { "grave", "`", false },
    { "gt", ">", true },
    { "half", "\xC2\xBD", false },
    { "iacute", "\xC3\xAD", true },
    { "icirc", "\xC3\xAE", true },
    { "iexcl", "\xC2\xA1", true },
    { "igrave", "\xC3\xAC", true },
    { "iquest", "\xC2\xBF", true },
    { "iuml", "\xC3\xAF", true },
    { "laquo", "\xC2\xAB", true },
    { "lbrace", "{", false },
    { "lbrack", "[", false },
    { "lcub", "{", false },
    { "lowbar", "_", false },
    { "lpar", "(", false },
    { "lsqb", "[", false },
    { "lt", "<", true },
    { "macr", "\xC2\xAF", true },
    { "micro", "\xC2\xB5", true },
    { "midast", "*", false },
    { "middot", "\xC2\xB7", true },
    { "nbsp", "\xC2\xA0", true },
    { "not", "\xC2\xAC", true },
    { "ntilde", "\xC3\xB1", true },
    { "num", "#", false },
    { "oacute", "\xC3\xB3", true },
    { "ocirc", "\xC3\xB4", true },
    { "ograve", "\xC3\xB2", true },
    { "ordf", "\xC2\xAA", true },
    { "ordm", "\xC2\xBA", true },
    { "oslash", "\xC3\xB8", true },
    { "otilde", "\xC3\xB5", true },
    { "ouml", "\xC3\xB6", true },
    { "para", "\xC2\xB6", true },
    { "percnt", "%", false },
    { "period", ".", false },
    { "plus", "+", false },
    { "plusmn", "\xC2\xB1", true },
    { "pm", "\xC2\xB1", false },
    { "pound", "\xC2\xA3", true },
    { "quest", "\x3F", false },
    { "quot", "\x22", true },
    { "raquo", "\xC2\xBB", true },
    { "rbrace", "}", false },
    { "rbrack", "]", false },
    { "rcub", "}", false },
    { "reg", "\xC2\xAE", true },
    { "rpar", ")", false },
    { "rsqb", "]", false },
    { "sect", "\xC2\xA7", true },
    { "semi", ";", false },
    { "shy", "\xC2\xAD", true },
    { "sol", "/", false },
    { "strns", "\xC2\xAF", false },
    { "sup1", "\xC2\xB9", true },
    { "sup2", "\xC2\xB2", true },
    { "sup3", "\xC2\xB3", true },
    { "szlig", "\xC3\x9F", true },
    { "thorn", "\xC3\xBE", true },
    { "times", "\xC3\x97", true },
    { "uacute", "\xC3\xBA", true },
    { "ucirc", "\xC3\xBB", true },
    { "ugrave", "\xC3\xB9", true },
    { "uml", "\xC2\xA8", true },
    { "uuml", "\xC3\xBC", true },
    { "verbar", "|", false },
    { "vert", "|", false },
    { "yacute", "\xC3\xBD", true },
    { "yen", "\xC2\xA5", true },
    { "yuml", "\xC3\xBF", true },
};

// What HTML reads the numbers 0x80 to 0x9F as (those of windows-1252).
constexpr std::uint32_t kWindows1252[32] = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };

// One to four bytes by range: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29). c must not pass
// 0x10FFFF, which appendReferenced() ensures.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// -1 marks a byte that is no hex digit; callers test for it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unlike isalnum(), independent of the locale.
bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only an exact match of the whole name counts; anything else gives nullptr.
const NamedReference* findNamed(std::string_view name)
{
    const auto found = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
        [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
    return found != std::end(kNamedReferences) && found->name == name ? found : nullptr;
}

// The code point a numeric reference stands for, as UTF-8: a control character other than a blank or line end
// reads as nothing; zero, a surrogate or a number beyond Unicode as the replacement character; 0x80 to 0x9F as
// the Windows-1252 character of that byte.
void appendReferenced(std::string& out, std::uint32_t value)
{
    // Tab, line feed, form feed and carriage return are kept; the other C0 controls and 0x7F are
    // dropped.
    const bool control
        = (value < 0x20 && value != '\t' && value != '\n' && value != '\f' && value != '\r') || value == 0x7F;
    // Zero is tested before control, so "&#0;" gives the replacement character, not nothing. 0x80
    // to 0x9F index the table by value - 0x80: "&#150;" reads kWindows1252[22].
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        appendUtf8(out, 0xFFFD);
    else if (value >= 0x80 && value <= 0x9F)
        appendUtf8(out, kWindows1252[value - 0x80]);
    else if (!control)
        appendUtf8(out, value);
}

// "&#" and a number.
std::size_t decodeNumeric(std::string_view text, std::string& out)
{
    std::size_t i = 2;
    // text starts with "&#", so digits begin at 2, or at 3 after "x" or "X".
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digitsStart = i;
    // Past 0x10FFFF the value stops growing; the most it reaches is 0x10FFFF × 16 + 15, within 32
    // bits, and any such value becomes the replacement character.
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        // Decimal digits are tested inline, as hexValue() would let letters through.
        const int digit = hex ? hexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        if (value <= 0x10FFFF) // larger numbers stay larger without overflowing
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    // "&#;" or "&#x" without a digit is no reference: nothing is appended.
    if (i == digitsStart)
        return 0;
    // "&#65;" returns 5 and "&#65 " returns 4, both appending "A".
    if (i < text.size() && text[i] == ';')
        ++i;
    appendReferenced(out, value);
    return i;
}

// "]" ends a URL only outside a literal opened by "["; "'" only when opener is "'", so an opener
// of '\0' never lets it end one.
bool isUrlEnd(char c, char opener, bool inLiteral)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '"':
    case '<':
    case '>':
    case ')':
        return true;
    case ']':
        return !inLiteral;
    case '\'':
        return opener == '\'';
    default:
        return false;
    }
}

} // namespace

std::size_t decodeCharacterReference(std::string_view text, std::string& out)
{
    // A lone "&", or text not starting with "&", is no reference.
    if (text.size() < 2 || text[0] != '&')
        return 0;
    if (text[1] == '#')
        return decodeNumeric(text, out);
    std::size_t end = 1;
    // The name is the run of ASCII letters and digits after "&", at most 32 long; end is where the
    // run stops.
    while (end < text.size() && end <= 32 && isAsciiAlnum(text[end]))
        ++end;
    // A listed name with its ";" wins outright: "&amp;" has end 4, finds "amp" and returns 5.
    if (end < text.size() && text[end] == ';') {
        if (const NamedReference* entry = findNamed(text.substr(1, end - 1))) {
            out.append(entry->text);
            return end + 1;
        }
    }
    // An older name without its ";": the longest one that starts the text.
    for (std::size_t length = end - 1; length >= 2; --length) {
        // Only legacy names are tried, from the whole run down to two bytes, the shortest name:
        // "&notit;" fails with its ";", then as "notit" and "noti", matches "not" and returns 4.
        // "&Tab" is no reference, Tab not being legacy; an empty run starts no loop.
        if (const NamedReference* entry = findNamed(text.substr(1, length)); entry && entry->legacy) {
            out.append(entry->text);
            return 1 + length;
        }
    }
    return 0;
}

std::size_t readMailtoUrl(std::string_view text, std::size_t start, char opener, std::string& url)
{
    // url holds only this link; decoded is reused for each reference.
    url.clear();
    bool inLiteral = false;
    std::string decoded;
    std::size_t i = start;
    while (i < text.size()) {
        char c = text[i];
        std::size_t length = 1;
        // A character written as a reference ends the URL as the character would, but for the apostrophe: in a
        // link in single quotes HTML reads "&apos;" as part of the value (o&apos;brien@example.ie).
        char quote = opener;
        if (c == '&') {
            decoded.clear();
            length = decodeCharacterReference(text.substr(i), decoded);
            // An "&" that starts no reference is kept as a plain "&" one byte long.
            if (length == 0) {
                length = 1;
            } else if (decoded.size() != 1) {
                url.append(decoded);
                i += length;
                continue;
            } else {
                // A one-byte result counts as that character: "&amp;" adds "&", and "&quot;" ends
                // the URL as a double quote would.
                c = decoded.front();
                quote = '\0';
            }
        }
        // The URL ends before the ending character, or before the whole reference that wrote it;
        // the returned offset points there.
        if (isUrlEnd(c, quote, inLiteral))
            break;
        // A "]" after a "[" closes the literal and is kept; a "]" with no "[" before it ends the
        // URL.
        if (c == '[')
            inLiteral = true;
        else if (c == ']')
            inLiteral = false;
        url.push_back(c);
        i += length;
    }
    return i;
}

void mailtoRecipients(std::string_view url, std::vector<std::string>& out)
{
    // The query is dropped; with no "?", npos keeps the whole URL.
    url = url.substr(0, url.find('?'));
    for (;;) {
        const std::size_t comma = url.find(',');
        // With no comma left, the piece is the rest of the URL.
        const std::string_view piece = url.substr(0, comma);
        std::string recipient;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            // A "%" without two hex digits after it is kept as it is.
            if (piece[i] == '%' && i + 2 < piece.size() && hexValue(piece[i + 1]) >= 0 && hexValue(piece[i + 2]) >= 0) {
                recipient.push_back(static_cast<char>(hexValue(piece[i + 1]) * 16 + hexValue(piece[i + 2])));
                i += 2;
            } else {
                recipient.push_back(piece[i]);
            }
        }
        // Empty pieces are skipped: "a@x,,b@y" gives two recipients.
        if (!recipient.empty())
            out.push_back(std::move(recipient));
        if (comma == std::string_view::npos)
            return;
        // The comma is dropped too, so the next piece starts after it.
        url.remove_prefix(comma + 1);
    }
}

} // namespace quillmark::core
