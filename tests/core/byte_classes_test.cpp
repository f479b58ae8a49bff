// SPDX-License-Identifier: MIT
#include "core/byte_classes.h"

#include "byte_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace quillmark::core;
using quillmark::test::byteClassLevels;
using quillmark::test::ByteClassLevelScope;
using quillmark::test::levelName;

namespace {

ByteClasses classesByteByByte(const std::string& block)
{
    ByteClasses classes;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::uint64_t bit = std::uint64_t { 1 } << i;
        const char c = block[i];
        classes.cr |= c == '\r' ? bit : 0;
        classes.lf |= c == '\n' ? bit : 0;
        classes.comma |= c == ',' ? bit : 0;
        classes.quote |= c == '"' ? bit : 0;
        classes.blank |= c == ' ' || c == '\t' ? bit : 0;
    }
    return classes;
}

void expectSameClasses(const ByteClasses& got, const ByteClasses& want, const std::string& where)
{
    EXPECT_EQ(got.cr, want.cr) << where;
    EXPECT_EQ(got.lf, want.lf) << where;
    EXPECT_EQ(got.comma, want.comma) << where;
    EXPECT_EQ(got.quote, want.quote) << where;
    EXPECT_EQ(got.blank, want.blank) << where;
}

// Every special byte at every place of a block, among bytes that look like them in part (high bytes, whose
// signed compare could go wrong, and neighbours of the specials), at every level; and the tail of each length.
TEST(ByteClasses, EveryLevelMarksEachSpecialByteAtEachPlace)
{
    const std::string specials = "\r\n,\" \t";
    std::string filler;
    for (std::size_t i = 0; i < kClassBlock; ++i)
        filler += "\x0b\x0c+-!#\xff\x80\xa0\x8d\x8a"[i % 11];
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        const ClassifyBlock classify = byteClassifier();
        for (const char special : specials) {
            for (std::size_t at = 0; at < kClassBlock; ++at) {
                std::string block = filler;
                block[at] = special;
                block[(at * 7 + 3) % kClassBlock] = special;
                const std::string where = std::string(levelName(level)) + " byte " + std::to_string(int(special))
                    + " at " + std::to_string(at);
                expectSameClasses(classify(block.data()), classesByteByByte(block), where);
                EXPECT_EQ(specialClassifier()(block.data()), classesByteByByte(block).any()) << where;
                EXPECT_EQ(
                    specialTail(specialClassifier(), block.data(), at), classesByteByByte(block.substr(0, at)).any())
                    << where << " tail";
                expectSameClasses(
                    classifyTail(classify, block.data(), at), classesByteByByte(block.substr(0, at)), where + " tail");
            }
        }
    }
}

// What KeywordLines::scan() must find, line by line: the whole plain lines at the start of bytes (ended by CR LF,
// free of commas, quotes, blanks and other CR or LF), at most most of them, and the runs of those that hold
// the keyword.
KeywordLineRuns keywordLinesByLine(std::string_view bytes, std::string_view keyword, std::size_t most)
{
    KeywordLineRuns want;
    std::size_t at = 0;
    while (want.lines < most) {
        const std::size_t stop = bytes.find_first_of(std::string_view(",\" \t\r\n"), at);
        if (stop == std::string_view::npos || bytes.substr(stop, 2) != "\r\n")
            break;
        const std::size_t next = stop + 2;
        if (bytes.substr(at, stop - at).find(keyword) != std::string_view::npos) {
            if (!want.runs.empty() && want.runs.back().second == at)
                want.runs.back().second = next;
            else
                want.runs.emplace_back(at, next);
            ++want.keywordLines;
        }
        ++want.lines;
        at = next;
    }
    want.bytes = at;
    return want;
}

void expectKeywordLines(std::string_view bytes, std::string_view keyword, std::size_t most, const std::string& where)
{
    const KeywordLineRuns want = keywordLinesByLine(bytes, keyword, most);
    KeywordLineRuns got;
    got.runs.emplace_back(7, 9); // left from an earlier scan: dropped
    KeywordLines(keyword).scan(bytes, most, got);
    EXPECT_EQ(got.bytes, want.bytes) << where;
    EXPECT_EQ(got.lines, want.lines) << where;
    EXPECT_EQ(got.keywordLines, want.keywordLines) << where;
    EXPECT_EQ(got.runs, want.runs) << where;
}

// The line pass against the line-by-line rule at every level, each case shifted over every place of a 64-byte block
// (so its keyword and line ends fall on both sides of a block's edge and of the byte the pair test reads past it)
// and cut at every length (the end of what a read brought in).
TEST(KeywordLines, SameAsLineByLineAtEveryPlaceAndCut)
{
    const std::string longKeyword(100, 'k');
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string keyword;
    };
    const Case table[] = {
        { "hits, misses and adjacent hits", "a@x.com\r\nb@y.org\r\nc@z.com\r\nd.com@w.com\r\ne@v.co\r\n", ".com" },
        { "keyword right after the line end and right before the CR", "mx\r\nmx\r\nxm\r\nxmx\r\n\r\nm\r\n", "m" },
        { "first two bytes without the rest", ".c.co.cox\r\n.c\r\n.co\r\nx.cox.com\r\n", ".com" },
        { "letter case counts", "a@X.COM\r\nb@x.Com\r\nc@x.com\r\n", ".com" },
        { "keyword longer than a block",
            "y" + longKeyword + "\r\n" + longKeyword.substr(1) + "\r\nz" + longKeyword + "\r\n", longKeyword },
        { "comma line stops the lines", "a.com\r\nb.com\r\nc.com,d.com\r\ne.com\r\n", ".com" },
        { "quoted item stops the lines", "a.com\r\n\"b.com\"\r\nc.com\r\n", ".com" },
        { "blank stops the lines", "a.com\r\nb.com \r\nc.com\r\n", ".com" },
        { "lone LF stops the lines", "a.com\r\nb.com\nc.com\r\n", ".com" },
        { "lone CR stops the lines", "a.com\r\nb.com\rc.com\r\n", ".com" },
        { "CR CR LF stops the lines", "a.com\r\nb.com\r\r\nc.com\r\n", ".com" },
        { "LF first", "\na.com\r\n", ".com" },
        { "empty lines", "\r\n\r\na.com\r\n\r\n", ".com" },
        { "keyword repeated in a line",
            "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm\r\nm\r\n", "mm" },
        { "NUL bytes", std::string("a\0b\r\n\0\r\nab\r\n", 12), std::string("\0", 1) },
    };
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        for (const auto& row : table) {
            for (std::size_t shift = 0; shift < 64; ++shift) {
                // A long line of its own before the case puts its bytes at another place of the block.
                const std::string bytes = (shift < 2 ? std::string(shift, 'q') : std::string(shift - 2, 'q') + "\r\n")
                    + row.bytes + row.bytes;
                for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
                    const std::string where = std::string(levelName(level)) + " " + row.name + " shift "
                        + std::to_string(shift) + " cut " + std::to_string(cut);
                    expectKeywordLines(std::string_view(bytes).substr(0, cut), row.keyword, 1000, where);
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
}

// The most lines taken, with line ends and hits all over the blocks, at every level: on random lists, for each
// limit from one line up.
TEST(KeywordLines, StopsAtTheMostLinesOnRandomLists)
{
    std::mt19937 random(11);
    const std::vector<std::string> keywords = { ".com", "m", "ab", "@c", "ab.@com" };
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        for (int round = 0; round < 200; ++round) {
            std::string list;
            while (list.size() < 600)
                list += random() % 30 == 0
                    ? quillmark::test::randomList(random, 1)
                    : "b.@" + std::string(random() % 9, 'a') + (random() % 2 ? "m.com\r\n" : "ab\r\n");
            const std::string& keyword = keywords[random() % keywords.size()];
            for (std::size_t most = 1; most <= 40; ++most) {
                expectKeywordLines(list, keyword, most,
                    std::string(levelName(level)) + " keyword " + keyword + " most " + std::to_string(most) + " in "
                        + list);
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

} // namespace
