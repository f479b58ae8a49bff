// SPDX-License-Identifier: MIT
// Remove's two further rules: whole addresses, and letter case ignored, each alone and together, against the
// designed substring rule and against the plain model.
#include "core/item_set.h"
#include "core/remove.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

struct RuleCase
{
    const char* name;
    bool whole;
    bool ignoreCase;
    std::string list;
    std::string removeList;
    std::string expected;
    std::int64_t removed;
};

TEST(RemoveRules, WholeAddressesAndIgnoredCaseOnSmallLists)
{
    const std::string people = "ron@debian.org\r\naron@debian.org\r\nche@debian.org\r\n";
    const std::string optOuts = "aron@debian.org\r\njblache@debian.org\r\n";
    const std::string helmut = "Helmut.Geyer@IWR.Uni-Heidelberg.De\r\nother@iwr.uni-heidelberg.de\r\n";
    const RuleCase table[] = {
        { "substring rule takes ron and che with aron and jblache", false, false, people, optOuts, "", 3 },
        { "whole rule keeps ron and che apart", true, false, people, optOuts, "ron@debian.org\r\nche@debian.org\r\n",
            1 },
        { "whole rule reads quotes, blanks and comma lines", true, false, "a@x\r\nb@y\r\nc@z\r\nd@w\r\nz\r\n",
            "  \"a@x\" , b@y,c@z  \r\n\r\nzz\r\n", "d@w\r\nz\r\n", 3 },
        { "whole rule: case counts", true, false, "Alice@X.org\r\nalice@x.org\r\n", "alice@x.org", "Alice@X.org\r\n",
            1 },
        { "whole rule: an empty remove list keeps all", true, false, "a\r\n\r\nb\r\n", "", "a\r\nb\r\n", 0 },
        { "whole rule: duplicates on both sides", true, false, "a\r\nb\r\na\r\n", "a\r\na\r\na,a\r\n", "b\r\n", 2 },
        { "substring rule, case ignored: case variants go", false, true, helmut,
            "x Helmut.Geyer@iwr.uni-heidelberg.de y\r\n", "other@iwr.uni-heidelberg.de\r\n", 1 },
        { "substring rule, case ignored: still a substring rule", false, true, "BOB\r\nbobby\r\n", "xBobx\r\n",
            "bobby\r\n", 1 },
        { "case ignored: bytes past ASCII stay bytes", false, true, "\xC3\x89@x\r\n\xC3\xA9@X\r\n", "\xC3\xA9@x\r\n",
            "\xC3\x89@x\r\n", 1 },
        { "whole rule, case ignored", true, true, "BOB@X\r\nbob@x.org\r\nAron@Debian.org\r\nron@debian.org\r\n",
            "bob@x\r\nARON@debian.ORG\r\n", "bob@x.org\r\nron@debian.org\r\n", 2 },
        { "whole rule, case ignored: only letters fold", true, true, "a[\r\na{\r\n", "A{\r\n", "a[\r\n", 1 },
    };
    for (const auto& row : table) {
        TempDir dir;
        RemoveParams params { dir.write("list.txt", row.list), dir.write("remove.txt", row.removeList),
            dir.file("new.txt") };
        params.wholeItems = row.whole;
        params.ignoreCase = row.ignoreCase;
        const RemoveResult result = runRemove(params);
        ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
        EXPECT_EQ(readFile(params.newPath), row.expected) << row.name;
        EXPECT_EQ(result.removed, row.removed) << row.name;
        const auto model = quillmark::model::removeItems(row.list, row.removeList, row.whole, row.ignoreCase);
        EXPECT_EQ(model.bytes, row.expected) << row.name << " (the model disagrees with the table)";
    }
}

// Random lists over a small alphabet, so that items repeat, nest and differ only in case; small buffers and
// batches, so that items cross refills and batch ends. Every rule agrees with the model.
TEST(RemoveRules, EveryRuleMatchesThePlainModel)
{
    std::mt19937 random(18);
    const std::string alphabet = "aAbB@ ,\"\r\n";
    const auto text = [&](std::size_t length) {
        std::string result;
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (std::size_t i = 0; i < length; ++i)
            result += alphabet[pick(random)];
        return result;
    };
    for (int round = 0; round < 120; ++round) {
        const std::string list = text(random() % 200);
        const std::string removeList = text(random() % 120);
        for (const bool whole : { false, true }) {
            for (const bool ignoreCase : { false, true }) {
                TempDir dir;
                RemoveParams params { dir.write("list.txt", list), dir.write("remove.txt", removeList),
                    dir.file("new.txt"), 16, 24 };
                params.wholeItems = whole;
                params.ignoreCase = ignoreCase;
                const RemoveResult result = runRemove(params);
                ASSERT_FALSE(result.error) << result.error->message();
                const auto model = quillmark::model::removeItems(list, removeList, whole, ignoreCase);
                ASSERT_EQ(readFile(params.newPath), model.bytes)
                    << "whole " << whole << " ignoreCase " << ignoreCase << " list [" << list << "] remove ["
                    << removeList << "]";
                EXPECT_EQ(result.removed, model.removed);
                EXPECT_EQ(result.written, model.written);
            }
        }
    }
}

// The set behind the whole rule holds each distinct item once, and its memory stays within one and a half times
// the items' bytes plus 16 bytes a distinct item, with or without many duplicates.
TEST(ItemSetMemory, DistinctItemsWithinTheirBound)
{
    for (const std::size_t copies : { 1, 8 }) {
        ItemSet set;
        std::size_t bytes = 0;
        const std::size_t distinct = 50000;
        for (std::size_t copy = 0; copy < copies; ++copy) {
            for (std::size_t i = 0; i < distinct; ++i) {
                const std::string item = "user" + std::to_string(i * 7919) + "@example.org";
                bytes += item.size() + 2; // as lines ended CR LF
                set.add(item);
            }
        }
        set.index();
        EXPECT_EQ(set.size(), distinct);
        EXPECT_TRUE(set.contains("user" + std::to_string(49999 * 7919) + "@example.org"));
        EXPECT_FALSE(set.contains("user1@example.org"));
        EXPECT_FALSE(set.contains(""));
        EXPECT_LE(set.memoryBytes(), bytes * 3 / 2 + 16 * distinct) << copies << " copies";
    }
}

// Asked for a batch, the set answers each item as when asked for it alone: members, near misses and empty items in
// batches that end off the group boundary, and a set with nothing in it.
TEST(ItemSet, BatchAnswersAsOneByOne)
{
    std::mt19937_64 random(11);
    ItemSet set;
    std::vector<std::string> queries { "", "x" };
    for (int i = 0; i < 300; ++i) {
        const std::string item = "u" + std::to_string(random() % 200) + "@example.org";
        if (i % 3 == 0)
            set.add(item);
        queries.push_back(item);
        queries.push_back(item.substr(1));
    }
    set.index();
    ItemSet empty;
    for (const ItemSet* asked : { &set, &empty }) {
        for (const std::size_t length : { std::size_t(1), std::size_t(15), std::size_t(17), queries.size() }) {
            const std::vector<std::string_view> batch(queries.begin(), queries.begin() + length);
            std::vector<std::uint8_t> found(length, 2);
            asked->contains(batch, found);
            for (std::size_t i = 0; i < length; ++i)
                ASSERT_EQ(found[i] != 0, asked->contains(batch[i])) << "\"" << batch[i] << "\" of " << length;
        }
    }
    EXPECT_TRUE(set.contains(queries[2]));
}

} // namespace
