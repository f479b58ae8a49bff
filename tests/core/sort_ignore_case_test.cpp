// SPDX-License-Identifier: MIT
// The Sort tool with letter case ignored: the first spelling in input order is kept and sorted as usual, every
// other spelling goes to the duplicates file, and nothing of the run's stages is left beside the output.
#include "core/sort_tool.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

std::vector<std::string> sortedLines(std::string bytes)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = bytes.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(bytes.substr(from, end - from));
    std::sort(lines.begin(), lines.end());
    return lines;
}

SortResult sortIgnoringCase(TempDir& dir, const std::string& input, std::size_t memory = 0)
{
    WorkFileSortParams params { { dir.write("in.txt", input) }, sortWorkFiles(dir.file("sorted.txt"), "/"), memory, 0 };
    params.ignoreCase = true;
    return runSort(params);
}

TEST(SortIgnoringCase, KeepsTheFirstSpellingInKeyOrder)
{
    TempDir dir;
    const SortResult result = sortIgnoringCase(
        dir, "bob@example.org\r\nZed@x\r\nBob@Example.org\r\nalice@x\r\nBOB@EXAMPLE.ORG\r\n\r\nbob@example.org\r\n");
    ASSERT_FALSE(result.error) << result.error->message();
    // Byte order of the kept spellings: "Zed" before "alice" before "bob".
    EXPECT_EQ(readFile(dir.file("sorted.txt")), "Zed@x\r\nalice@x\r\nbob@example.org\r\n");
    EXPECT_EQ(sortedLines(readFile(dir.file("duplist.tmp"))),
        (std::vector<std::string> { "BOB@EXAMPLE.ORG", "Bob@Example.org", "bob@example.org" }));
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.duplicates, 3);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".quillmark"), std::string::npos) << entry.path();
}

// The duplicates file in the order of the lowered text and, within a group, of the input; alike whether the lines
// are sorted in memory or through runs on disk, where the groups span several runs.
TEST(SortIgnoringCase, DuplicatesComeByLoweredTextThenInputOrder)
{
    const std::string input = "b@x\r\nB@x\r\nA@x\r\nc@x\r\na@x\r\nb@X\r\nb@x\r\nA@X\r\n";
    for (const std::size_t memory : { std::size_t(0), std::size_t(40) }) {
        TempDir dir;
        const SortResult result = sortIgnoringCase(dir, input, memory);
        ASSERT_FALSE(result.error) << result.error->message();
        EXPECT_EQ(readFile(dir.file("sorted.txt")), "A@x\r\nb@x\r\nc@x\r\n") << memory;
        EXPECT_EQ(readFile(dir.file("duplist.tmp")), "a@x\r\nA@X\r\nB@x\r\nb@X\r\nb@x\r\n") << memory;
        EXPECT_EQ(result.written, 3);
        EXPECT_EQ(result.duplicates, 5);
    }
}

// Lines that agree, letter case aside, on their first eight or sixteen bytes and more, spelled in several cases:
// groups equal so are kept in input order however small, in memory and through spilled runs.
TEST(SortIgnoringCase, LongBeginningsInSeveralSpellingsMatchTheModel)
{
    std::mt19937 random(3);
    const std::string beginnings[] = { "james.robertson", "james.ro", "maria.gonzalez@ex" };
    for (const int count : { 12, 30, 2000 }) {
        std::string input;
        for (int i = 0; i < count; ++i) {
            std::string line
                = beginnings[random() % 3] + std::string(random() % 2, 'Q') + std::string(random() % 2, 'a');
            for (char& c : line) {
                if (c >= 'a' && c <= 'z' && random() % 4 == 0)
                    c = static_cast<char>(c - 'a' + 'A');
            }
            input += line + "\r\n";
        }
        const auto model = quillmark::model::sortLinesIgnoringCase(input, 1, 30);
        for (const std::size_t memory : { std::size_t(0), std::size_t(4096) }) {
            TempDir dir;
            const SortResult result = sortIgnoringCase(dir, input, memory);
            ASSERT_FALSE(result.error) << result.error->message();
            EXPECT_EQ(readFile(dir.file("sorted.txt")), quillmark::model::joinLines(model.distinct))
                << count << " lines, memory " << memory;
            auto extra = model.extra;
            std::sort(extra.begin(), extra.end());
            EXPECT_EQ(sortedLines(readFile(dir.file("duplist.tmp"))), extra) << count << " lines, memory " << memory;
        }
    }
}

// Random lines over letters of both cases and the bytes 0 and 1 (which the stages' tags escape), sorted in
// memory and through runs spilled to disk, against the model.
TEST(SortIgnoringCase, MatchesThePlainModel)
{
    std::mt19937 random(7);
    const std::string alphabet = std::string("aAbBzZ@\x01\xC3", 9) + std::string(1, '\0') + "\r\n";
    for (int round = 0; round < 30; ++round) {
        std::string input;
        const std::size_t length = random() % 400;
        for (std::size_t i = 0; i < length; ++i)
            input += alphabet[random() % alphabet.size()];
        for (const std::size_t memory : { std::size_t(0), std::size_t(64) }) {
            TempDir dir;
            const SortResult result = sortIgnoringCase(dir, input, memory);
            ASSERT_FALSE(result.error) << result.error->message();
            const auto model = quillmark::model::sortLinesIgnoringCase(input, 1, 30);
            ASSERT_EQ(readFile(dir.file("sorted.txt")), quillmark::model::joinLines(model.distinct));
            auto extra = model.extra;
            std::sort(extra.begin(), extra.end());
            EXPECT_EQ(sortedLines(readFile(dir.file("duplist.tmp"))), extra);
            EXPECT_EQ(result.duplicates, static_cast<std::int64_t>(model.extra.size()));
        }
    }
}

} // namespace
