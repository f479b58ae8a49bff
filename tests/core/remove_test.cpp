// SPDX-License-Identifier: MIT
#include "core/remove.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillmark::core;
using quillmark::test::openFileDescriptors;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// The percentages of the address list's phase in percents, those of the remove list's phase on their own.
struct Recorder : ProgressSink
{
    // percent() routes each value by phase: before any step, or after "remove list", it goes to
    // removeListPercents; after "address list" it goes to percents.
    std::vector<double> percents;
    std::vector<double> removeListPercents;
    std::vector<std::string> steps;
    void percent(double value) override { (addressPhase() ? percents : removeListPercents).push_back(value); }
    void readingRemoveList() override { steps.emplace_back("remove list"); }
    void readingAddressList() override { steps.emplace_back("address list"); }
    bool addressPhase() const { return !steps.empty() && steps.back() == "address list"; }
};

// removed and written count non-empty items only; empty lines count in neither, as the first row
// of the next table shows (two written, none removed).
struct RemoveCase
{
    const char* name;
    std::string list;
    std::string removeList;
    std::string expected;
    std::int64_t removed;
    std::int64_t written;
};

TEST(RemoveEngine, SubstringRuleOverTheWholeRemoveText)
{
    const RemoveCase table[] = {
        { "empty remove list keeps every non-empty item", "a@x\r\n\r\nb@y\r\n", "", "a@x\r\nb@y\r\n", 0, 2 },
        { "empty address list", "", "a@x\r\n", "", 0, 0 },
        { "part of a longer address is removed", "com\r\nexample.com\r\nbob@other.org\r\n", "alice@example.com\r\n",
            "bob@other.org\r\n", 2, 1 },
        { "case counts", "Alice@Example.com\r\n", "alice@example.com\r\n", "Alice@Example.com\r\n", 0, 1 },
        { "two items on one line, quotes dropped", "a@x, \"b@y\"\r\nc@z", "b@y", "a@x\r\nc@z\r\n", 1, 2 },
        { "line ends of the remove text count", "x\r\ny", "x\r\ny", "", 2, 0 },
        { "duplicates handled one by one", "a\r\na\r\nb\r\n", "b", "a\r\na\r\n", 1, 2 },
        { "last line without line end", "a\r\nb", "zz", "a\r\nb\r\n", 0, 2 },
    };
    for (const auto& row : table) {
        TempDir dir;
        RemoveParams params { dir.write("list.txt", row.list), dir.write("remove.txt", row.removeList),
            dir.file("new.txt") };
        const RemoveResult result = runRemove(params);
        ASSERT_FALSE(result.error) << row.name << ": " << result.error->message();
        EXPECT_EQ(readFile(params.newPath), row.expected) << row.name;
        EXPECT_EQ(result.removed, row.removed) << row.name;
        EXPECT_EQ(result.written, row.written) << row.name;
    }
}

// A remove list with no size of its own (a pipe, which only the check turns away) is read to its end in steps,
// the text growing as it comes: the addresses its last lines take go as well as those of its first.
TEST(RemoveEngine, RemoveListFromAPipeIsReadToItsEnd)
{
    TempDir dir;
    std::string removeText;
    for (int i = 0; i < 40000; ++i)
        removeText += "user" + std::to_string(i) + "@example.com\r\n";
    // user0 matches the remove list's first line and user39999 only its last, while user40000
    // occurs nowhere. Losing only the second would show the pipe was not read to its end.
    const std::string list = "user0@example.com\r\nuser39999@example.com\r\nuser40000@example.com\r\n";
    const std::string fifo = dir.file("pipe");
    // A FIFO has no size, so the remove text cannot be sized before it is read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO for writing blocks until runRemove opens it for reading, so the writer has
    // to run on its own thread, started before runRemove.
    std::thread writer([&] {
        FILE* out = std::fopen(fifo.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(removeText.data(), 1, removeText.size(), out);
        std::fclose(out);
    });
    RemoveParams params { dir.write("list.txt", list), fifo, dir.file("new.txt") };
    const RemoveResult result = runRemove(params);
    // The writer is joined only after runRemove has read the pipe to its end.
    writer.join();
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(readFile(params.newPath), "user40000@example.com\r\n");
    EXPECT_EQ(result.removed, 2);
}

// Items go to the workers in batches of a bounded size, and an item longer than a batch is decided on its own
// after everything before it has been written. With the limit lowered, items shorter than it, as long as it and
// longer (the way an item of more than 4 GiB goes) all come out whole, in list order, with the progress of a
// plain pass.
TEST(RemoveEngine, ItemsLongerThanABatchComeOutWholeAndInOrder)
{
    TempDir dir;
    std::mt19937 random(5);
    std::string list;
    for (int i = 0; i < 4000; ++i) {
        // Items are mostly under 10 bytes, about a third up to 39. They use the remove text's
        // alphabet, so many occur in it, and a quarter of the separators are commas.
        const std::size_t length = random() % 3 == 0 ? random() % 40 : random() % 10;
        for (std::size_t k = 0; k < length; ++k)
            list += "abc@."[random() % 5];
        list += random() % 4 ? "\r\n" : ",";
    }
    const std::string removeText = "ab@c.a\r\nc@ab..b\r\naaaa\r\nb@b";

    std::string expected;
    std::int64_t removed = 0, written = 0;
    std::vector<double> percents;
    // The expected output and percents come from the model. A percent is recorded on the first
    // item reached each time the written count reaches a new multiple of 500 (0, 500, 1000 …),
    // even if that item is empty or removed. Its value is item.position / list size * 100.
    for (const auto& item : quillmark::model::modelItems(list)) {
        if (written == static_cast<std::int64_t>(percents.size()) * 500)
            percents.push_back(static_cast<double>(item.position) / static_cast<double>(list.size()) * 100.0);
        if (item.text.empty())
            continue;
        if (occursIn(removeText, item.text)) {
            ++removed;
        } else {
            ++written;
            expected += item.text + "\r\n";
        }
    }
    // These guards make sure the random list really exercises both outcomes in bulk.
    ASSERT_GT(removed, 100);
    ASSERT_GT(written, 1000);

    // Limits of 0, 1 and 9 make almost every item longer than a batch, 40 some of them, and
    // kRemoveBatchBytes the default. Output, counts and percents must not change with the limit.
    for (const std::size_t batchBytes :
        { std::size_t(0), std::size_t(1), std::size_t(9), std::size_t(40), kRemoveBatchBytes }) {
        RemoveParams params { dir.write("list.txt", list), dir.write("remove.txt", removeText), dir.file("new.txt") };
        params.batchBytes = batchBytes;
        Recorder recorder;
        const auto result = runRemove(params, recorder);
        ASSERT_FALSE(result.error) << batchBytes;
        EXPECT_EQ(readFile(params.newPath), expected) << "batches of " << batchBytes;
        EXPECT_EQ(result.removed, removed) << "batches of " << batchBytes;
        EXPECT_EQ(result.written, written) << "batches of " << batchBytes;
        EXPECT_EQ(recorder.percents, percents) << "batches of " << batchBytes;
    }
}

// Every non-empty item occurs in the text of its own file, so both go; the empty line is neither
// removed nor written.
TEST(RemoveEngine, SameFileAsBothListsGivesEmptyNewList)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a@x\r\nb@y\r\n\r\n");
    RemoveParams params { list, list, dir.file("new.txt") };
    const auto result = runRemove(params);
    EXPECT_EQ(readFile(params.newPath), "");
    EXPECT_EQ(result.removed, 2);
}

// new.txt starts with 1000 bytes. The 3-byte result shows the old content is replaced, not partly
// overwritten.
TEST(RemoveEngine, ReplacesLongerExistingOutputAndLeavesInputsUnchanged)
{
    TempDir dir;
    const std::string listBytes = "a\r\nb\r\n";
    RemoveParams params { dir.write("list.txt", listBytes), dir.write("remove.txt", "b"),
        dir.write("new.txt", std::string(1000, 'z')) };
    ASSERT_FALSE(runRemove(params).error);
    EXPECT_EQ(readFile(params.newPath), "a\r\n");
    EXPECT_EQ(readFile(params.listPath), listBytes);
    EXPECT_EQ(readFile(params.removePath), "b");
}

// With nothing removed, 1200 writes give updates at the first item, after 500 and after 1000:
// three in all.
TEST(RemoveEngine, ProgressOnFirstItemAndEveryFiveHundredWritten)
{
    TempDir dir;
    std::string list;
    for (int i = 0; i < 1200; ++i)
        list += "user" + std::to_string(i) + "@example.com\r\n";
    RemoveParams params { dir.write("list.txt", list), dir.write("remove.txt", ""), dir.file("new.txt") };
    Recorder recorder;
    const auto result = runRemove(params, recorder);
    ASSERT_EQ(result.written, 1200);
    ASSERT_EQ(recorder.percents.size(), 3u);
    // The first update comes after the first item; each is the share of bytes consumed, 1-based.
    const double length = static_cast<double>(list.size());
    EXPECT_DOUBLE_EQ(recorder.percents[0], (std::string("user0@example.com\r\n").size() + 1) / length * 100.0);
    EXPECT_LT(recorder.percents[1], recorder.percents[2]);
}

// Reading and indexing a long remove list takes a while: the bar moves through it from the start to 100 before the
// address list's phase starts it again.
TEST(RemoveEngine, RemoveListPhaseMovesTheBarToAHundred)
{
    TempDir dir;
    std::string removeList;
    for (int i = 0; i < 400000; ++i)
        removeList += "user" + std::to_string(i) + "@example.com\r\n";
    RemoveParams params { dir.write("list.txt", "a@x\r\nuser7@example.com\r\n"), dir.write("remove.txt", removeList),
        dir.file("new.txt") };
    Recorder recorder;
    const auto result = runRemove(params, recorder);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(recorder.steps, (std::vector<std::string> { "remove list", "address list" }));
    const auto& phase = recorder.removeListPercents;
    ASSERT_GE(phase.size(), 6u); // reading in pieces, the index stages, the filter and line table as they go
    EXPECT_TRUE(std::is_sorted(phase.begin(), phase.end()));
    EXPECT_GT(phase.front(), 0.0);
    EXPECT_LE(phase.front(), 5.0); // reading is the first twentieth
    EXPECT_DOUBLE_EQ(phase.back(), 100.0);
    // More than three values fall strictly between the reading share and 100, so the later stages
    // report as they go.
    EXPECT_GT(std::count_if(phase.begin(), phase.end(), [](double p) { return p > 5.0 && p < 100.0; }), 3);
    ASSERT_FALSE(recorder.percents.empty());
    // The address phase starts the bar again below 100.
    EXPECT_LT(recorder.percents.front(), 100.0);
}

// A stop asked for while the remove list is indexed ends the run there.
TEST(RemoveEngine, StopDuringTheIndexEndsTheRun)
{
    TempDir dir;
    std::string removeList;
    for (int i = 0; i < 100000; ++i)
        removeList += "user" + std::to_string(i) + "@example.com\r\n";
    RemoveParams params { dir.write("list.txt", "a@x\r\n"), dir.write("remove.txt", removeList), dir.file("new.txt") };
    // Asks for a stop at the first percent above 5, which falls after reading, during indexing.
    struct StopAtIndex : Recorder
    {
        std::stop_source source;
        void percent(double value) override
        {
            Recorder::percent(value);
            if (value > 5.0)
                source.request_stop();
        }
    } recorder;
    // RunContext joins the sink with the stop token that runRemove watches.
    const auto result = runRemove(params, RunContext(recorder, recorder.source.get_token()));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, make_error_code(ToolError::stopped));
    EXPECT_EQ(recorder.steps, std::vector<std::string> { "remove list" });
    // The run stops before the address phase and leaves no new list behind.
    EXPECT_FALSE(std::filesystem::exists(params.newPath));
}

TEST(RemoveEngine, RemovedAndEmptyItemsDoNotAdvanceProgress)
{
    TempDir dir;
    std::string list;
    for (int i = 0; i < 2000; ++i)
        list += "gone\r\n\r\n";
    RemoveParams params { dir.write("list.txt", list), dir.write("remove.txt", "gone"), dir.file("new.txt") };
    Recorder recorder;
    const auto result = runRemove(params, recorder);
    EXPECT_EQ(result.removed, 2000);
    // Every "gone" is removed and empty lines are skipped, so written stays 0 and only the
    // first-item update comes.
    EXPECT_EQ(recorder.percents.size(), 1u);
}

TEST(RemoveEngine, FailuresNameTheFileAndKeepCounts)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a\r\n");
    const std::string removeList = dir.write("remove.txt", "");

    RemoveParams emptyOutput { list, removeList, "" };
    auto result = runRemove(emptyOutput);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::no_such_file_or_directory);

    RemoveParams outputInMissingFolder { list, removeList, dir.file("nope/new.txt") };
    result = runRemove(outputInMissingFolder);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, dir.file("nope/new.txt"));

    RemoveParams fullDisk { list, removeList, "/dev/full" };
    result = runRemove(fullDisk);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::no_space_on_device);
    // The full-disk failure still reports the one item it counted as written.
    EXPECT_EQ(result.written, 1);
}

// Each row that fails is checked for its text and for the same style and title; an empty new-list
// path passes the check.
TEST(RemoveCheck, MessagesInOrder)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a");
    const std::string removeList = dir.write("remove.txt", "b");
    const std::string missing = dir.file("missing.txt");
    struct Row
    {
        RemoveParams params;
        const char* text; // nullptr: the check passes
    } table[] = {
        { { "", "", "" }, "Invalid path or file name." },
        { { missing, removeList, "" }, "Invalid path or file name ." },
        { { missing, "", "" }, "Invalid path or file name ." },
        { { list, "", "" }, "Invalid path or file name." },
        { { list, missing, "" }, "Invalid path or file name ." },
        { { dir.path(), removeList, "" }, "Invalid path or file name ." },
        { { list, removeList, "" }, nullptr },
        { { list, removeList, dir.file("new.txt") }, nullptr },
    };
    for (const auto& row : table) {
        const auto failure = checkRemove(row.params, isExistingFile);
        if (!row.text) {
            EXPECT_FALSE(failure) << failure->text;
            continue;
        }
        ASSERT_TRUE(failure) << row.text;
        EXPECT_EQ(failure->text, row.text);
        EXPECT_EQ(failure->style, 48);
        EXPECT_EQ(failure->title, "Remove File");
    }
}

TEST(RemoveCheck, RefusesNewListThatIsAnInputByAnyName)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a\r\n");
    const std::string removeList = dir.write("remove.txt", "b");
    ASSERT_EQ(::symlink(list.c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::link(removeList.c_str(), dir.file("hard.txt").c_str()), 0);
    // The same file by its own path, through a symbolic link, through a hard link to the remove
    // list, and through a path with "./". The comparison has to be by file, not by spelling. The
    // message names the output as given.
    for (const std::string& output : { list, dir.file("link.txt"), dir.file("hard.txt"), dir.path() + "/./list.txt" }) {
        const auto failure = checkRemove({ list, removeList, output }, isExistingFile);
        ASSERT_TRUE(failure) << output;
        EXPECT_EQ(failure->title, "Remove File");
        EXPECT_NE(failure->text.find(output), std::string::npos);
    }
    // Checking must not touch the list.
    EXPECT_EQ(readFile(list), "a\r\n");
}

} // namespace

namespace {

// Equal descriptor counts before and after each failing run show it closed everything it opened. A
// 300-byte name component fails with filename_too_long. The vanished address list is never checked
// first, so runRemove itself must report it.
TEST(RemoveFaults, EachFailsWithTheSystemsTextClosesItsFilesAndLeavesInputsAlone)
{
    TempDir dir;
    const std::string listBytes = "a@x\r\nb@y\r\n";
    const std::string list = dir.write("list.txt", listBytes);
    const std::string removeList = dir.write("remove.txt", "b@y");
    const std::string longName = dir.path() + "/" + std::string(300, 'n');
    struct Row
    {
        const char* name;
        RemoveParams params;
        std::errc code;
    } table[] = {
        { "output on a full disk", { list, removeList, "/dev/full" }, std::errc::no_space_on_device },
        { "output through a regular file", { list, removeList, list + "/x" }, std::errc::not_a_directory },
        { "output is a folder", { list, removeList, dir.path() }, std::errc::is_a_directory },
        { "output name too long", { list, removeList, longName }, std::errc::filename_too_long },
        { "address list vanished after the check", { dir.file("gone.txt"), removeList, dir.file("n1") },
            std::errc::no_such_file_or_directory },
        { "remove list is a folder", { list, dir.path(), dir.file("n2") }, std::errc::is_a_directory },
        { "address list is a folder", { dir.path(), removeList, dir.file("n3") }, std::errc::is_a_directory },
    };
    for (const auto& row : table) {
        const int before = openFileDescriptors();
        const auto result = runRemove(row.params);
        ASSERT_TRUE(result.error) << row.name;
        EXPECT_EQ(result.error->code, row.code) << row.name << ": " << result.error->message();
        EXPECT_EQ(openFileDescriptors(), before) << row.name;
        EXPECT_EQ(readFile(list), listBytes) << row.name;
        EXPECT_EQ(readFile(removeList), "b@y") << row.name;
    }
}

// A FIFO, /dev/zero and /dev/null are each refused as the address list and as the remove list.
TEST(RemoveFaults, DevicesAndPipesAreNotFilesToTheCheck)
{
    TempDir dir;
    const std::string list = dir.write("list.txt", "a\r\n");
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& odd : { fifo, std::string("/dev/zero"), std::string("/dev/null") }) {
        auto failure = checkRemove({ odd, list, dir.file("n") }, isExistingFile);
        ASSERT_TRUE(failure) << odd;
        EXPECT_EQ(failure->text, "Invalid path or file name .");
        failure = checkRemove({ list, odd, dir.file("n") }, isExistingFile);
        ASSERT_TRUE(failure) << odd;
    }
}

TEST(RemoveHostileInput, OddListsGiveTheRightBytes)
{
    TempDir dir;
    struct Row
    {
        const char* name;
        std::string list;
        std::string expected;
        std::int64_t written;
    } table[] = {
        { "only commas", std::string(10000, ','), "", 0 },
        { "only quotes", std::string(10001, '"'), "", 0 },
        { "NUL bytes", std::string(5000, '\0'), std::string(5000, '\0') + "\r\n", 1 },
        { "blank lines", std::string(200000, '\n'), "", 0 },
        { "CR only", "a\rb\r\rc", "a\r\nb\r\nc\r\n", 3 },
        { "unclosed quote first", "\"a@x\r\nb@y\r\nc@z\r\n", "a@x\r\nb@y\r\nc@z\r\n", 3 },
        { "byte-order mark",
            "\xEF\xBB\xBF"
            "drop@x\r\nkeep@y\r\n",
            "keep@y\r\n", 1 },
        { "invalid UTF-8", "\xC3\x28@x\r\n\xFF\xFE\r\n", "\xC3\x28@x\r\n\xFF\xFE\r\n", 2 },
    };
    // Every row shares the remove text "drop@x", so only the byte-order-mark row loses an item
    // once the mark is skipped.
    const std::string removeList = dir.write("remove.txt", "drop@x");
    for (const auto& row : table) {
        RemoveParams params { dir.write("list.txt", row.list), removeList, dir.file("new.txt") };
        const auto result = runRemove(params);
        ASSERT_FALSE(result.error) << row.name;
        EXPECT_EQ(readFile(params.newPath), row.expected) << row.name;
        EXPECT_EQ(result.written, row.written) << row.name;
    }
}

TEST(RemoveHostileInput, LongLineWithoutLineEndIsOneItem)
{
    TempDir dir;
    // 64 << 20 is 67108864 bytes with no line end: one item, written with CR LF added.
    const std::string line(64 << 20, 'x');
    RemoveParams params { dir.write("list.txt", line), dir.write("remove.txt", "y"), dir.file("new.txt") };
    const auto result = runRemove(params);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(std::filesystem::file_size(params.newPath), line.size() + 2);
}

} // namespace

namespace {

// A file that holds count copies of c and then ending, compared block by block.
// An item of more than 4 GiB is written whole. It needs about 12 GiB of memory (two thirds of it the list and the
// new list, in memory-backed files) and half a minute, so it runs only when asked:
//     QUILLMARK_LARGE_TESTS=1 ctest --preset default -R RemoveLarge
TEST(RemoveLarge, ItemOfMoreThanFourGibibytesIsWrittenWhole)
{
    // Skipped unless the variable is set.
    if (!std::getenv("QUILLMARK_LARGE_TESTS"))
        GTEST_SKIP() << "set QUILLMARK_LARGE_TESTS=1 to run";
    // Memory-backed when the system has it, so the test writes no disk.
    const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    // mkdtemp replaces the XXXXXX in place; folder keeps the name it made.
    std::string pattern = base + "/quillmark-remove-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    // 4 GiB plus 100 bytes, a length that does not fit in 32 bits.
    const std::size_t length = (std::size_t(4) << 30) + 100;
    RemoveParams params { folder + "/list.txt", folder + "/remove.txt", folder + "/new.txt" };
    {
        std::FILE* file = std::fopen(params.listPath.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(1 << 20, 'x');
        // Writes 1 MiB blocks, with std::min shortening the last one.
        for (std::size_t done = 0; done < length; done += block.size())
            std::fwrite(block.data(), 1, std::min(block.size(), length - done), file);
        // The remove text "no" occurs in neither the long item nor "yes", so only "no" goes: 2
        // written, 1 removed.
        std::fputs("\r\nyes\r\nno\r\n", file);
        ASSERT_EQ(std::fclose(file), 0);
        std::FILE* removeFile = std::fopen(params.removePath.c_str(), "wb");
        std::fputs("no", removeFile);
        std::fclose(removeFile);
    }
    const auto result = runRemove(params);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.removed, 1);
    EXPECT_TRUE(quillmark::test::holdsRun(params.newPath, 'x', length, "\r\nyes\r\n"));
    std::filesystem::remove_all(folder);
}

} // namespace
