// SPDX-License-Identifier: MIT
#include "core/remove.h"
#include "core/substring_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace quillmark::core;

namespace {

constexpr SubstringIndex::Entries kBothForms[] = { SubstringIndex::Entries::Fitting, SubstringIndex::Entries::Wide };

// The fast search must answer exactly as the plain search does; any difference loses or keeps an address wrongly.
// Both forms of the suffix array are asked: the wide one is what texts of 2 GiB and more get.
void expectSameAnswers(const std::string& text, const std::vector<std::string>& items)
{
    for (const auto entries : kBothForms) {
        const SubstringIndex index(text, entries);
        for (const auto& item : items)
            ASSERT_EQ(index.contains(item), occursIn(text, item))
                << "item \"" << item << "\" in text of " << text.size() << (index.wide() ? ", wide" : "");
    }
}

TEST(SubstringIndex, EdgesOfTheText)
{
    const std::string text = std::string("alice@example.com\r\nbob@mail.org\r\n\0\xff", 35);
    expectSameAnswers(text,
        { "", "a", "z", "\r", "\r\n", std::string(1, '\0'), "\xff", std::string("\0\xff", 2),
            std::string("\n\0\xff", 3), std::string("\n\0\xff!", 4), "alice@example.com", "alice@example.comX",
            "example.com\r\nbob", "bob@mail.org\r\n", "mail.org", "mail.orgg", "org\r\n\r", "lice@exa", "lice@exb",
            text, text + "x", "x" + text });
    expectSameAnswers("", { "", "a" });
    expectSameAnswers("q", { "", "q", "qq", "r" });
    expectSameAnswers("qr", { "q", "r", "qr", "rq", "qrs" });
}

// The build tells how far it has come: never backwards, ending at the whole, and along the way for a long text.
TEST(SubstringIndex, ProgressRisesToTheWhole)
{
    std::string longText;
    for (int i = 0; i < 500000; ++i)
        longText += "user" + std::to_string(i) + "@example.com\r\n";
    const struct
    {
        const char* name;
        std::string text;
        std::size_t atLeast;
    } table[] = { { "empty", "", 1 }, { "one byte", "q", 1 }, { "short", "alice@example.com\r\n", 4 },
        { "ten megabytes", longText, 8 } };
    for (const auto& row : table) {
        for (const auto entries : kBothForms) {
            std::vector<double> reports;
            const SubstringIndex index(row.text, entries, [&reports](double built) { reports.push_back(built); });
            ASSERT_GE(reports.size(), row.atLeast) << row.name;
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << row.name;
            EXPECT_GT(reports.front(), 0.0) << row.name;
            EXPECT_DOUBLE_EQ(reports.back(), 1.0) << row.name;
            EXPECT_EQ(index.contains("user7@example.com"), occursIn(row.text, "user7@example.com")) << row.name;
        }
    }
}

// A hundred thousand items here; the fuzz target for the index asks many more.
TEST(SubstringIndex, AgreesWithThePlainSearchOnAHundredThousandRandomItems)
{
    std::mt19937_64 random(20261211);
    // A small alphabet makes hits and near misses common; line ends and high bytes take part like any byte.
    const std::string alphabet = "ab@.c\r\n\xe9";
    auto randomText = [&](std::size_t length) {
        std::string text(length, ' ');
        for (auto& c : text)
            c = alphabet[random() % alphabet.size()];
        return text;
    };
    std::size_t checked = 0;
    for (const std::size_t textLength : { 3u, 17u, 300u, 5000u, 60000u }) {
        const std::string text = randomText(textLength);
        const SubstringIndex index(text);
        const SubstringIndex wide(text, SubstringIndex::Entries::Wide);
        ASSERT_TRUE(wide.wide());
        for (int i = 0; i < 20000; ++i) {
            std::string item;
            if (random() % 2) {
                // A piece of the text, perhaps changed in one byte.
                const std::size_t start = random() % text.size();
                const std::size_t length = 1 + random() % 24;
                item = text.substr(start, length);
                if (random() % 3 == 0)
                    item[random() % item.size()] = alphabet[random() % alphabet.size()];
            } else {
                item = randomText(1 + random() % 24);
            }
            const bool occurs = occursIn(text, item);
            ASSERT_EQ(index.contains(item), occurs) << "item of " << item.size() << " bytes";
            ASSERT_EQ(wide.contains(item), occurs) << "item of " << item.size() << " bytes, wide";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 100000u);
}

// Whatever the text holds, the index costs at most 6 bytes a text byte (7 with the wide suffix array) besides the
// fixed table of first bytes, and still answers exactly: lines from all over the text (found through the line
// table, or past it once the table is full), the same with one byte changed, and pieces of the text.
TEST(SubstringIndex, MemoryIsBoundedByTheTextWhateverItHolds)
{
    std::mt19937_64 random(7);
    auto repeated = [](std::string_view line, std::size_t bytes) {
        std::string text;
        while (text.size() < bytes)
            text += line;
        return text;
    };
    auto generated = [&](std::size_t bytes, auto makeLine, std::string_view lineEnd) {
        std::string text;
        while (text.size() < bytes)
            text += makeLine() + std::string(lineEnd);
        return text;
    };
    auto oneLine = [](std::string text) {
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ',');
        return text;
    };
    auto address = [&] {
        std::string name;
        for (std::size_t n = 4 + random() % 12; n > 0; --n)
            name += static_cast<char>('a' + random() % 26);
        return name + "@" + name.substr(0, 3) + "mail.com";
    };
    auto twoBytes = [&] { return std::string { char(' ' + random() % 90), char(' ' + random() % 90) }; };
    auto randomBytes = [&](std::size_t bytes) {
        std::string text(bytes, ' ');
        for (auto& c : text)
            c = static_cast<char>(random());
        return text;
    };
    constexpr std::size_t kBytes = 1 << 20;
    const struct
    {
        const char* name;
        std::string text;
    } table[] = {
        { "blank lines, CR LF", repeated("\r\n", kBytes) },
        { "blank lines, LF", repeated("\n", kBytes) },
        { "one-byte lines", repeated("a\r\n", kBytes) },
        { "distinct two-byte lines, LF", generated(kBytes, twoBytes, "\n") },
        { "one address over and over", repeated("alice@example.com\r\n", kBytes) },
        { "distinct addresses", generated(kBytes, address, "\r\n") },
        { "one long line", oneLine(generated(kBytes, address, "\r\n")) },
        { "random bytes", randomBytes(kBytes) },
    };
    constexpr std::size_t kFixed = 1 << 20;
    for (const auto& row : table) {
        const std::string& text = row.text;
        std::vector<std::string> items;
        for (int i = 0; i < 300; ++i) {
            // The line after a place anywhere in the text (its first 100 bytes), as it stands and with a byte
            // changed; and a piece.
            const std::size_t begin = std::min(text.find_first_of("\r\n", random() % text.size()) + 1, text.size());
            const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
            if (end - begin >= 2) {
                items.push_back(text.substr(begin, std::min<std::size_t>(end - begin, 100)));
                items.push_back(items.back());
                items.back()[random() % items.back().size()] ^= 1;
            }
            items.push_back(text.substr(random() % text.size(), 1 + random() % 30));
        }
        std::vector<bool> occurs;
        for (const auto& item : items)
            occurs.push_back(occursIn(text, item));
        for (const auto entries : kBothForms) {
            const SubstringIndex index(text, entries);
            const char* form = index.wide() ? ", wide" : "";
            const std::size_t perByte = index.wide() ? 7 : 6;
            EXPECT_LE(index.memoryBytes(), perByte * text.size() + kFixed) << row.name << form;
            for (std::size_t i = 0; i < items.size(); ++i)
                ASSERT_EQ(index.contains(items[i]), occurs[i]) << row.name << ": \"" << items[i] << "\"" << form;
        }
    }
}

} // namespace

namespace {

// A remove list of random lines from a small pool, so that lines repeat, some lines are suffixes or prefixes of
// others, and some are empty; line ends CR LF, LF or a lone CR, and the last line perhaps without one.
std::string randomRemoveList(std::mt19937_64& random, std::size_t lines)
{
    const std::string pool[] = { "", "a", "ab", "b@x.org", "ob@x.org", "bob@x.org", "alice.longname@example.com",
        "longname@example.com", "e.com", "ice.longname@example.co", "x\xe9y@z.de" };
    const char* ends[] = { "\r\n", "\n", "\r" };
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += pool[random() % std::size(pool)];
        if (i + 1 < lines || random() % 2)
            text += ends[random() % std::size(ends)];
    }
    return text;
}

} // namespace

// The index built in pieces on several threads answers every item exactly as the index of one piece built on one
// thread does, and as the plain search: whole lines, pieces of lines, pieces across line ends (which no piece
// holds whole), and near misses, asked one by one and in batches that end off the group boundary.
TEST(SubstringIndex, PiecesOnSeveralThreadsAnswerAsOnePiece)
{
    std::mt19937_64 random(20261213);
    for (const std::size_t lines : { 1u, 2u, 3u, 7u, 40u, 333u, 2000u }) {
        const std::string text = randomRemoveList(random, lines);
        std::vector<std::string> items;
        const std::size_t step = 1 + text.size() / 2000;
        for (std::size_t begin = 0; begin < text.size(); begin += step + random() % 5) {
            for (const std::size_t length : { 1u, 2u, 3u, 8u, 16u, 17u, 26u, 40u }) {
                items.push_back(text.substr(begin, length));
                items.push_back(items.back());
                items.back()[random() % items.back().size()] ^= 0x20;
            }
        }
        items.push_back("");
        items.push_back(text);
        const SubstringIndex reference(text, SubstringIndex::Entries::Fitting, {}, 1);
        ASSERT_EQ(reference.pieces(), text.size() >= 2 ? 1u : 0u);
        std::vector<bool> expected;
        for (const auto& item : items) {
            expected.push_back(reference.contains(item));
            ASSERT_EQ(expected.back(), occursIn(text, item)) << "\"" << item << "\"";
        }
        for (const unsigned threads : { 2u, 3u, 5u, 8u }) {
            for (const auto entries : kBothForms) {
                const SubstringIndex index(text, entries, {}, threads);
                // Only the line ends limit the cut: a list of a few short lines still gets several pieces.
                if (lines >= 40) {
                    ASSERT_EQ(index.pieces(), threads) << lines << " lines";
                }
                const std::vector<std::string_view> views(items.begin(), items.end());
                std::vector<std::uint8_t> batch(views.size());
                index.contains(views, batch);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    ASSERT_EQ(index.contains(items[i]), expected[i])
                        << "\"" << items[i] << "\", " << lines << " lines, " << threads << " threads";
                    ASSERT_EQ(batch[i] != 0, expected[i])
                        << "\"" << items[i] << "\" in a batch, " << threads << " threads";
                }
            }
        }
    }
}

// A stop asked for while the pieces are sorted ends the build with the stop once the sorts under way are done, and
// leaves no thread behind; a build that is not stopped tells its progress from the calling thread only.
TEST(SubstringIndex, StopDuringTheBuildOnSeveralThreads)
{
    std::mt19937_64 random(5);
    const std::string text = randomRemoveList(random, 400000);
    struct Stopped
    {
    };
    const auto caller = std::this_thread::get_id();
    int reports = 0;
    EXPECT_THROW(SubstringIndex(
                     text, SubstringIndex::Entries::Fitting,
                     [&](double) {
                         EXPECT_EQ(std::this_thread::get_id(), caller);
                         if (++reports == 2)
                             throw Stopped {};
                     },
                     2),
        Stopped);
    EXPECT_EQ(reports, 2);
    bool onCaller = true;
    const SubstringIndex index(
        text, SubstringIndex::Entries::Fitting,
        [&](double) { onCaller = onCaller && std::this_thread::get_id() == caller; }, 3);
    EXPECT_TRUE(onCaller);
    EXPECT_TRUE(index.contains("bob@x.org"));
}

namespace {

// Lines that make an index sorted only to line ends go wrong where it is easy to: many share a long prefix (so the
// sort goes many keys deep), some are prefixes or suffixes of others, some repeat, some are empty; bytes below the
// line ends (NUL, tab, form feed) stand where a line may end instead, bytes of 0x80 and up and letters of either
// case take part; line ends are CR LF, LF, a lone CR or LF CR. longest is the longest line.
std::string awkwardLines(std::mt19937_64& random, std::size_t lines, std::size_t longest)
{
    const std::string alphabet("\0\t\x0c\x0e aAb@\x80\xff", 11);
    std::string base(longest, ' ');
    for (auto& c : base)
        c = alphabet[random() % alphabet.size()];
    const char* ends[] = { "\r\n", "\n", "\r", "\n\r" };
    std::string text;
    std::vector<std::string> said;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line;
        switch (random() % 5) {
        case 0: // a prefix of the long line, perhaps with a changed last byte
            line = base.substr(0, random() % (longest + 1));
            if (!line.empty() && random() % 2)
                line.back() = alphabet[random() % alphabet.size()];
            break;
        case 1: // a suffix of it
            line = base.substr(random() % (longest + 1));
            break;
        case 2: // a line said before
            line = said.empty() ? std::string() : said[random() % said.size()];
            break;
        case 3: // a short random line
            for (std::size_t n = random() % 12; n > 0; --n)
                line += alphabet[random() % alphabet.size()];
            break;
        default: // the whole long line
            line = base;
        }
        said.push_back(line);
        text += line;
        if (i + 1 < lines || random() % 2)
            text += ends[random() % std::size(ends)];
    }
    return text;
}

} // namespace

// The index sorted only to line ends answers every item as the plain search does, one piece or several, with lines
// up to the bound and (with the full suffix array) one byte over it: pieces of the text within a line and across
// line ends, with one byte changed (to a line end, a low byte, another case), and whole lines with a byte more.
TEST(SubstringIndex, SortedToLineEndsAgreesWithThePlainSearch)
{
    std::mt19937_64 random(20261213);
    const std::string changes("\r\n\0\t\x0c aAB\xff", 11);
    const struct
    {
        std::size_t longest;
        bool sortedToLineEnds; // with enough lines to hold the longest
    } table[] = { { 20, true }, { 256, true }, { 257, false } };
    for (const auto& row : table) {
        for (const std::size_t lines : { 1u, 5u, 60u, 700u }) {
            const std::string text = awkwardLines(random, lines, row.longest);
            std::vector<std::string> items;
            for (int i = 0; i < 1500; ++i) {
                const std::size_t begin = random() % text.size();
                std::string item = text.substr(begin, 1 + random() % (row.longest + 8));
                switch (random() % 4) {
                case 0:
                    item[random() % item.size()] = changes[random() % changes.size()];
                    break;
                case 1:
                    item += changes[random() % changes.size()];
                    break;
                default:
                    break;
                }
                items.push_back(item);
            }
            std::size_t longestLine = 0;
            for (std::size_t begin = 0; begin < text.size();) {
                const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
                longestLine = std::max(longestLine, end - begin);
                begin = end + 1;
            }
            const bool hasLongLine = longestLine > 256;
            ASSERT_TRUE(hasLongLine == !row.sortedToLineEnds || lines < 60) << row.longest;
            for (const unsigned threads : { 1u, 2u, 3u }) {
                for (const auto entries : kBothForms) {
                    const SubstringIndex index(text, entries, {}, threads);
                    // Many repeats of a long line may make the sort to line ends give way to the full sort.
                    if (lines <= 60 || hasLongLine) {
                        ASSERT_EQ(index.sortedToLineEnds(), !hasLongLine) << row.longest << ", " << lines << " lines";
                    }
                    const std::vector<std::string_view> views(items.begin(), items.end());
                    std::vector<std::uint8_t> batch(views.size());
                    index.contains(views, batch);
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        const bool occurs = occursIn(text, items[i]);
                        ASSERT_EQ(batch[i] != 0, occurs)
                            << "item of " << items[i].size() << " bytes, lines of up to " << row.longest << ", "
                            << lines << " lines, " << threads << " threads" << (index.wide() ? ", wide" : "");
                    }
                }
            }
        }
    }
    // One line over and over takes the sort to line ends deep into every run of equal bytes: past its budget the
    // piece gets the full sort instead, and answers alike.
    std::string line(250, ' ');
    for (auto& c : line)
        c = "ab"[random() % 2];
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += line + "\r\n";
    for (const auto entries : kBothForms) {
        const SubstringIndex index(text, entries, {}, 1);
        EXPECT_FALSE(index.sortedToLineEnds());
        for (const std::string& item : { line, line + "\r\n" + line, line.substr(7, 200), line + "a", "b" + line })
            ASSERT_EQ(index.contains(item), occursIn(text, item)) << item.size() << (index.wide() ? ", wide" : "");
    }
}

// Items that are no whole line of the text wait for binary searches run many at a time across the pieces and
// across the groups of a batch. Every answer is the plain search's, whatever the batch's length and however many
// pieces: pieces of lines (found in one piece or several), near misses, items that sort before the first or after
// the last suffix of their first two bytes, two-byte items, high bytes, and empty items among them.
TEST(SubstringIndex, BatchesOfSearchesAgreeWithThePlainSearch)
{
    std::mt19937_64 random(20261214);
    const std::string alphabet("ab@.\x80\xff", 6);
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        for (std::size_t n = 3 + random() % 20; n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        text += "\r\n";
    }
    std::vector<std::string> items;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t begin = random() % text.size();
        std::string item = text.substr(begin, 2 + random() % 14);
        if (random() % 2 == 0)
            item[random() % item.size()] = alphabet[random() % alphabet.size()];
        items.push_back(item);
    }
    for (const char* first : { "aa", "ab", "\x80\xff", "\xff\xff", "@@" }) {
        items.emplace_back(first);
        items.push_back(first + std::string(1, '\0'));
        items.push_back(first + std::string(6, '\xff'));
        items.push_back(first + std::string("zz"));
    }
    items.emplace_back("");
    std::shuffle(items.begin(), items.end(), random);
    std::vector<bool> occurs;
    std::size_t found = 0;
    for (const auto& item : items) {
        occurs.push_back(occursIn(text, item));
        found += occurs.back();
    }
    ASSERT_GT(found, items.size() / 4);
    ASSERT_LT(found, items.size() * 3 / 4);
    const std::vector<std::string_view> views(items.begin(), items.end());
    for (const unsigned threads : { 1u, 3u, 8u }) {
        for (const auto entries : kBothForms) {
            const SubstringIndex index(text, entries, {}, threads);
            ASSERT_TRUE(index.sortedToLineEnds());
            for (const std::size_t batch :
                { std::size_t(1), std::size_t(15), std::size_t(17), std::size_t(64), std::size_t(65), views.size() }) {
                std::vector<std::uint8_t> answers(views.size(), 7);
                for (std::size_t begin = 0; begin < views.size(); begin += batch) {
                    const std::size_t size = std::min(batch, views.size() - begin);
                    index.contains(std::span(views).subspan(begin, size), std::span(answers).subspan(begin, size));
                }
                for (std::size_t i = 0; i < views.size(); ++i) {
                    ASSERT_EQ(answers[i] != 0, occurs[i])
                        << "item of " << items[i].size() << " bytes, batches of " << batch << ", " << threads
                        << " threads" << (index.wide() ? ", wide" : "");
                }
            }
        }
    }
}
