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

// findKeyword against std::string_view::find at every level: keywords of one to six bytes, on texts where the
// keyword's first and last bytes are common (so most candidates fail), with hits at the start, at the very end and
// across every 16- and 32-byte edge.
TEST(FindKeyword, EveryLevelFindsTheFirstPlace)
{
    std::mt19937 random(7);
    const std::vector<std::string> keywords = { ".", ".c", ".com", "m.c", "aab", "ab.@ca", "\xff\x80" };
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        for (int round = 0; round < 3000; ++round) {
            const std::string& keyword = keywords[random() % keywords.size()];
            std::string text;
            const std::size_t length = random() % 100;
            for (std::size_t i = 0; i < length; ++i)
                text += "ab.@cm\xff\x80"[random() % 8];
            if (round % 3 == 0 && text.size() >= keyword.size()) // a hit placed at the end, or anywhere
                text.replace(
                    round % 2 == 0 ? text.size() - keyword.size() : random() % (text.size() - keyword.size() + 1),
                    keyword.size(), keyword);
            const char* got = findKeyword(text.data(), text.data() + text.size(), keyword);
            const auto want = std::string_view(text).find(keyword);
            EXPECT_EQ(static_cast<std::size_t>(got - text.data()), want == std::string_view::npos ? text.size() : want)
                << levelName(level) << " keyword " << keyword << " in " << text;
        }
        const std::string text = "abc";
        EXPECT_EQ(findKeyword(text.data(), text.data() + 3, ""), text.data()) << levelName(level);
        EXPECT_EQ(findKeyword(text.data(), text.data() + 3, "abcd"), text.data() + 3) << levelName(level);
    }
}

// A finder asked again and again from further on in the same bytes, as Extract asks from each line after a hit,
// gives every place std::string_view::find gives, at every level: its block of candidates is reused, never stale.
TEST(FindKeyword, FinderWalksEveryPlaceInOrder)
{
    std::mt19937 random(9);
    const std::vector<std::string> keywords = { ".", ".c", ".com", "m.c", "aab", "ab.@ca" };
    for (const auto level : byteClassLevels()) {
        ByteClassLevelScope scope(level);
        for (int round = 0; round < 500; ++round) {
            const std::string& keyword = keywords[random() % keywords.size()];
            std::string text;
            const std::size_t length = random() % 300;
            for (std::size_t i = 0; i < length; ++i)
                text += random() % 10 == 0 ? keyword : std::string(1, "ab.@cm"[random() % 6]);
            KeywordFinder finder(keyword);
            const char* end = text.data() + text.size();
            for (std::size_t from = 0; from <= text.size();) {
                const char* got = finder.find(text.data() + from, end);
                const auto want = std::string_view(text).find(keyword, from);
                ASSERT_EQ(
                    static_cast<std::size_t>(got - text.data()), want == std::string_view::npos ? text.size() : want)
                    << levelName(level) << " keyword " << keyword << " from " << from << " in " << text;
                if (got == end)
                    break;
                from = static_cast<std::size_t>(got - text.data()) + 1 + random() % 3;
            }
        }
    }
}

} // namespace
