// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the engine's tools must give, worked out the slow and obvious way, byte by byte over the whole text.
// The fuzz targets and the tests hold the engine to these.
namespace quillmark::model {

// An item or line of text, with the 1-based position after it.
struct Piece
{
    std::string text;
    std::int64_t position;
};
std::vector<Piece> modelItems(std::string_view bytes);
std::vector<Piece> modelLines(std::string_view bytes);

// A tool's output (each line ended CR LF) and the count it reports.
struct Expected
{
    std::string bytes;
    std::int64_t count = 0;
    void add(const std::string& line, bool counted = true);
};

// The retrieve scans.
Expected mailScan(std::string_view text, bool takeFrom, bool takeReplyTo);
Expected bracketScan(std::string_view text);
Expected commaScan(std::string_view text);
Expected htmlScan(std::string_view text);

// The sorter: the input's non-empty lines in key order (key bytes start to start+length-1, 1-based, cut short
// by the line's end, as unsigned values; ties by the whole line), every distinct line once and every further
// copy apart.
struct SortedLines
{
    std::vector<std::string> distinct;
    std::vector<std::string> extra;
};
bool keyLess(const std::string& a, const std::string& b, std::size_t keyStart, std::size_t keyLength);
SortedLines sortLines(std::string_view text, std::size_t keyStart, std::size_t keyLength);
// The same with letter case ignored: of the lines equal when lowered, the first in the text is distinct and the
// others extra (in text order); the distinct lines in key order.
SortedLines sortLinesIgnoringCase(std::string_view text, std::size_t keyStart, std::size_t keyLength);

// Remove: the address list's non-empty items kept (written) and the count of those left out. Under the substring
// rule an item goes when it occurs in the remove text; under the whole rule when it equals one of the remove
// list's items. With ignoreCase both sides have their ASCII letters lowered first.
struct RemoveOutcome
{
    std::string bytes;
    std::int64_t removed = 0;
    std::int64_t written = 0;
};
RemoveOutcome removeItems(std::string_view list, std::string_view removeList, bool whole, bool ignoreCase);
std::string lowerAscii(std::string_view text);
// True when every non-empty line, blanks around it dropped, is hexadecimal digits of one length of 32, 40 or 64
// (a remove list that is matched by digest).
bool isDigestList(std::string_view text);

// List statistics over the model's items: the valid addresses and the invalid items as they stood, and the
// report, each line ended CR LF. Whether an item is an address is the engine's full check's decision
// (isValidAddress, the reference); the rest is worked out here: distinct addresses and domains told apart by their
// text with ASCII letters lowered, the domains by count and then by name, the shares rounded half up.
struct StatisticsOutcome
{
    std::string valid;
    std::string invalid;
    std::string report;
};
StatisticsOutcome statistics(std::string_view text);

// The lines, each ended CR LF, as the tools write them.
std::string joinLines(const std::vector<std::string>& lines);

} // namespace quillmark::model
