// SPDX-License-Identifier: MIT
#include "support/Models.h"

#include "core/address.h"

#include <algorithm>
#include <map>
#include <set>

namespace quillmark::model {

namespace {
// Only the three bytes of a UTF-8 byte order mark at the very start are skipped; positions still
// count from the text's first byte.
std::size_t skipMark(std::string_view bytes)
{
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Needs i < size. Steps over one line end: CR LF counts as one, as does a lone CR or LF, so LF CR
// is two ends with an empty item or line between them.
void consumeLineEnd(std::string_view bytes, std::size_t& i)
{
    if (bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n')
        ++i;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

// Items end at a comma or a line end. Take "a, \"b\" x\r\nc": "a" ends at the comma (position 3),
// the quoted "b" drops " x" and the CR LF (position 11), and "c" runs to the end (position 12).
std::vector<Piece> modelItems(std::string_view bytes)
{
    std::vector<Piece> items;
    std::size_t i = skipMark(bytes);
    const std::size_t n = bytes.size();
    // A separator at the very end opens no further item, so "a," gives one item while "a,,b" gives
    // an empty one between. Empty input gives none.
    while (i < n) {
        while (i < n && isBlank(bytes[i]))
            ++i;
        std::string text;
        // A quoted item cannot span a line: an unclosed quote ends at the line end with what was
        // read. Commas between the quotes stay in the text, and there is no escape for a quote.
        if (i < n && bytes[i] == '"') {
            ++i;
            while (i < n && bytes[i] != '"' && !isLineEnd(bytes[i]))
                text += bytes[i++];
            if (i < n && bytes[i] == '"') {
                ++i;
                while (i < n && bytes[i] != ',' && !isLineEnd(bytes[i]))
                    ++i;
                if (i < n && bytes[i] == ',')
                    ++i;
                else if (i < n)
                    consumeLineEnd(bytes, i);
            } else if (i < n) {
                consumeLineEnd(bytes, i);
            }
        } else {
            while (i < n && bytes[i] != ',' && !isLineEnd(bytes[i]))
                text += bytes[i++];
            // Leading blanks were skipped above, so unquoted text comes out trimmed at both ends,
            // with its inner blanks kept.
            while (!text.empty() && isBlank(text.back()))
                text.pop_back();
            if (i < n && bytes[i] == ',')
                ++i;
            else if (i < n)
                consumeLineEnd(bytes, i);
        }
        items.push_back({ text, static_cast<std::int64_t>(i) + 1 });
    }
    return items;
}

// Each line end closes a line. A last line without one still counts, and a text ending CR LF adds
// no empty line after it.
std::vector<Piece> modelLines(std::string_view bytes)
{
    std::vector<Piece> lines;
    std::size_t i = skipMark(bytes);
    const std::size_t n = bytes.size();
    while (i < n) {
        std::string text;
        while (i < n && !isLineEnd(bytes[i]))
            text += bytes[i++];
        if (i < n)
            consumeLineEnd(bytes, i);
        lines.push_back({ text, static_cast<std::int64_t>(i) + 1 });
    }
    return lines;
}

// An uncounted line still goes into the bytes; bracketScan uses this for a piece left open at the
// line's end.
void Expected::add(const std::string& line, bool counted)
{
    bytes += line + "\r\n";
    count += counted ? 1 : 0;
}

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return result;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return result;
}

std::string spacesTrimmed(std::string text)
{
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::string lowerAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The first non-blank line sets the length every other line must match, so lines of 32 and then 40
// digits fail at the second. With no non-blank line, digits stays 0 and the result is false.
bool isDigestList(std::string_view text)
{
    std::size_t digits = 0;
    for (const auto& line : modelLines(text)) {
        const std::size_t first = line.text.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const std::string digest = line.text.substr(first, line.text.find_last_not_of(" \t") - first + 1);
        if (digest.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        if (digits != 0 && digest.size() != digits)
            return false;
        digits = digest.size();
    }
    return digits == 32 || digits == 40 || digits == 64;
}

RemoveOutcome removeItems(std::string_view list, std::string_view removeList, bool whole, bool ignoreCase)
{
    // With ignoreCase the whole remove text is lowered once for the substring rule, and each of
    // its items is lowered for the whole rule.
    const auto same = [ignoreCase](std::string_view text) { return ignoreCase ? lowerAscii(text) : std::string(text); };
    const std::string removeText = same(removeList);
    std::vector<std::string> removeItems;
    for (const auto& item : modelItems(removeList))
        removeItems.push_back(same(item.text));
    RemoveOutcome outcome;
    for (const auto& item : modelItems(list)) {
        // Empty items are neither removed nor written, so they count in neither figure.
        if (item.text.empty())
            continue;
        const std::string key = same(item.text);
        const bool gone = whole ? std::find(removeItems.begin(), removeItems.end(), key) != removeItems.end()
                                : removeText.find(key) != std::string::npos;
        if (gone) {
            ++outcome.removed;
        } else {
            ++outcome.written;
            // The kept item is written as it stood, not in its lowered form.
            outcome.bytes += item.text + "\r\n";
        }
    }
    return outcome;
}

// A header counts only at the item's start, in any letter case. Reply-To is tried first, so an
// item gives at most one line. The rest after the colon is kept as is: "From: ann@x" adds "
// ann@x".
Expected mailScan(std::string_view text, bool takeFrom, bool takeReplyTo)
{
    Expected expected;
    for (const auto& item : modelItems(text)) {
        const std::string head = upper(item.text);
        if (takeReplyTo && head.rfind("REPLY-TO:", 0) == 0)
            expected.add(item.text.substr(9));
        else if (takeFrom && head.rfind("FROM:", 0) == 0)
            expected.add(item.text.substr(5));
    }
    return expected;
}

Expected bracketScan(std::string_view text)
{
    Expected expected;
    for (const auto& line : modelLines(text)) {
        // State resets on each line, so a piece never spans a line end, and a '<' inside a piece
        // is plain text. In "x <a> <b", "<a>" is written and counted, while "<b" is written but
        // not counted.
        bool inside = false;
        std::string piece;
        for (const char c : line.text) {
            if (!inside && c == '<') {
                inside = true;
                piece.assign(1, '<'); // (assigning "<" draws a false -Wrestrict from GCC 12)
            } else if (inside) {
                piece += c;
                if (c == '>') {
                    expected.add(piece);
                    inside = false;
                }
            }
        }
        if (inside)
            expected.add(piece, false);
    }
    return expected;
}

Expected commaScan(std::string_view text)
{
    Expected expected;
    for (const auto& line : modelLines(text)) {
        std::string token;
        for (const char c : line.text) {
            // Every comma writes and counts its token, empty ones too, so a line ",," gives two
            // empty lines. Only the last token on a line is dropped when it trims to nothing.
            if (c == ',') {
                expected.add(spacesTrimmed(token));
                token.clear();
            } else {
                token += c;
            }
        }
        if (!spacesTrimmed(token).empty())
            expected.add(spacesTrimmed(token));
    }
    return expected;
}

Expected htmlScan(std::string_view text)
{
    Expected expected;
    for (const auto& item : modelItems(text)) {
        std::string rest = item.text;
        for (;;) {
            const std::size_t link = upper(rest).find("MAILTO:");
            if (link == std::string::npos)
                break;
            rest.erase(0, link + 7);
            std::string address = rest;
            const std::size_t close = rest.find('>');
            if (close != std::string::npos) {
                address = rest.substr(0, close);
                rest.erase(0, close + 1);
            }
            address = address.substr(0, address.find('"'));
            expected.add(lower(spacesTrimmed(address)));
        }
    }
    return expected;
}

// keyStart is 1-based. A line shorter than keyStart has an empty key and sorts before keyed lines,
// and equal keys fall back to the whole line. With start 3 and length 2, "abXYz" is keyed "XY".
// compare orders bytes as unsigned char, so bytes above 127 come after ASCII.
bool keyLess(const std::string& a, const std::string& b, std::size_t keyStart, std::size_t keyLength)
{
    const auto part = [&](const std::string& line) {
        return keyStart - 1 < line.size() ? line.substr(keyStart - 1, keyLength) : std::string();
    };
    const int byKey = part(a).compare(part(b));
    return byKey != 0 ? byKey < 0 : a.compare(b) < 0;
}

SortedLines sortLines(std::string_view text, std::size_t keyStart, std::size_t keyLength)
{
    std::vector<std::string> lines;
    for (auto& line : modelLines(text)) {
        if (!line.text.empty())
            lines.push_back(std::move(line.text));
    }
    std::sort(lines.begin(), lines.end(),
        [&](const std::string& a, const std::string& b) { return keyLess(a, b, keyStart, keyLength); });
    SortedLines sorted;
    // Equal lines have equal keys, so after the sort their copies sit side by side, and each copy
    // after the first goes to extra.
    for (auto& line : lines)
        (!sorted.distinct.empty() && sorted.distinct.back() == line ? sorted.extra : sorted.distinct).push_back(line);
    return sorted;
}

SortedLines sortLinesIgnoringCase(std::string_view text, std::size_t keyStart, std::size_t keyLength)
{
    SortedLines sorted;
    std::vector<std::string> seen;
    // Copies are found before the sort, by a linear search of the lowered lines, so extra stays in
    // text order. The key order still tells letter case apart.
    for (auto& line : modelLines(text)) {
        if (line.text.empty())
            continue;
        const std::string folded = lowerAscii(line.text);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) {
            sorted.extra.push_back(std::move(line.text));
        } else {
            seen.push_back(folded);
            sorted.distinct.push_back(std::move(line.text));
        }
    }
    std::sort(sorted.distinct.begin(), sorted.distinct.end(),
        [&](const std::string& a, const std::string& b) { return keyLess(a, b, keyStart, keyLength); });
    return sorted;
}

namespace {
// The domain of a valid address: after the "@" that follows a dot-atom, or the closing quote of a quoted local
// part (which may hold "@" and escaped quotes).
std::string domainOf(const std::string& address)
{
    // Needs a valid address, so the closing quote and the '@' are there, and a backslash skips the
    // byte after it. For "\"a@b\"@x.org" the loop stops at index 4, at becomes 5 (the '@'), and
    // the domain is x.org.
    std::size_t at = 0;
    if (address[0] == '"') {
        for (at = 1; address[at] != '"'; ++at) {
            if (address[at] == '\\')
                ++at;
        }
        ++at;
    } else {
        at = address.find('@');
    }
    return address.substr(at + 1);
}

// count of valid in per cent, with two decimals rounded half up.
std::string share(std::int64_t count, std::int64_t valid)
{
    if (valid == 0)
        return "0.00";
    // With 2 of 3, 20000 / 3 is 6666 with a rest of 2. Twice the rest reaches 3, so the result is
    // 6667, written 66.67. The fraction is padded, so 5 hundredths gives 0.05.
    const std::int64_t scaled = count * 10000;
    std::int64_t hundredths = scaled / valid;
    if (2 * (scaled % valid) >= valid)
        ++hundredths;
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + fraction;
}
} // namespace

StatisticsOutcome statistics(std::string_view text)
{
    StatisticsOutcome outcome;
    // Items include the empty ones. Distinct addresses and domains are keyed by their lowered
    // text, and the map keeps the domains in name order.
    std::int64_t items = 0, empty = 0, valid = 0, invalid = 0;
    std::set<std::string> distinct;
    std::map<std::string, std::int64_t> domains;
    for (const auto& item : modelItems(text)) {
        ++items;
        if (item.text.empty()) {
            ++empty;
        } else if (core::isValidAddress(item.text)) {
            ++valid;
            outcome.valid += item.text + "\r\n";
            distinct.insert(lowerAscii(item.text));
            ++domains[lowerAscii(domainOf(item.text))];
        } else {
            ++invalid;
            outcome.invalid += item.text + "\r\n";
        }
    }
    // Duplicates are the valid addresses beyond the first of each lowered text: four valid with
    // two distinct gives 2.
    const std::pair<const char*, std::int64_t> figures[]
        = { { "Items", items }, { "Empty items", empty }, { "Valid addresses", valid }, { "Invalid items", invalid },
              { "Distinct addresses", static_cast<std::int64_t>(distinct.size()) },
              { "Duplicates", valid - static_cast<std::int64_t>(distinct.size()) },
              { "Domains", static_cast<std::int64_t>(domains.size()) } };
    for (const auto& [name, figure] : figures)
        outcome.report += std::string(name) + "\t" + std::to_string(figure) + "\r\n";
    outcome.report += "\r\nCount\tShare\tDomain\r\n";
    std::vector<std::pair<std::string, std::int64_t>> ranked(domains.begin(), domains.end());
    // stable_sort keeps the map's name order among domains with equal counts.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [domain, count] : ranked)
        outcome.report += std::to_string(count) + "\t" + share(count, valid) + "%\t" + domain + "\r\n";
    return outcome;
}

// An empty list gives an empty text; every line, the last one too, ends CR LF.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace quillmark::model
