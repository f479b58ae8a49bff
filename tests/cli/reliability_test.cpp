// SPDX-License-Identifier: MIT
// Every tool of the command line, and the sorter program, held to the same promises: a run that cannot write
// fails with the system's text and exit status 1 and closes what it opened; what is not a file is refused
// without being read; odd input gives exactly the reference models' bytes in bounded memory; names a shell
// would treat specially are plain names; an output that is an input is refused by any of its names; and no
// input ever changes.
#include "CliRunner.h"
#include "ToolTable.h"
#include "support/Faults.h"
#include "support/Models.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using namespace quillmark::test::tools;

TEST(ToolFaults, OutputThatCannotBeWrittenFailsWithTheSystemsText)
{
    for (const auto& tool : tools()) {
        if (!tool.writes)
            continue;
        for (const auto& row : test::kOutputFaults) {
            const test::TempDir dir;
            Files files { dir.write("list.txt", kList), dir.write("remove.txt", kRemoveList), {} };
            files.output = test::prepareOutputFault(
                row.fault, dir, files.input, [&tool](const std::string& output) { return tool.firstOutput(output); });
            const Unchanged inputs({ files.input, files.removeList });
            const auto before = test::folderEntries(dir.path());
            const int descriptors = test::openFileDescriptors();

            const auto outcome = tool.run(files);

            const std::string where = context(tool, row.name);
            if (tool.name == "sort" && row.fault == test::OutputFault::PathThroughFile) {
                // The folder part names no folder: the check refuses it before anything is opened.
                EXPECT_EQ(outcome.status, 2) << where;
                EXPECT_EQ(outcome.err, "quillmark-cli: Invalid path for: " + files.output + "\n") << where;
            } else {
                EXPECT_EQ(outcome.status, 1) << where << ": " << outcome.err;
                const std::string failed = tool.name == "fsort" ? files.output : tool.firstOutput(files.output);
                EXPECT_NE(outcome.err.find(failed + ": " + row.text), std::string::npos)
                    << where << ": " << outcome.err;
            }
            EXPECT_EQ(test::openFileDescriptors(), descriptors) << where;
            EXPECT_EQ(test::folderEntries(dir.path()), before) << where << ": work files or part-written files left";
            inputs.verify(where);
        }
    }
}

TEST(ToolFaults, WhatIsNoFileIsRefusedAsAMissingFileIsWithoutBeingRead)
{
    const test::TempDir dir;
    const std::string removeList = dir.write("remove.txt", kRemoveList);
    for (const auto& tool : tools()) {
        const std::string none = dir.file("none.txt");
        const auto missing = tool.run({ none, removeList, dir.file("new.txt") });
        ASSERT_NE(missing.status, 0) << tool.name;
        for (const auto& kind : test::kNotFiles) {
            const std::string odd = test::makeNotAFile(kind.kind, dir);
            const std::string where = context(tool, odd);
            if (kind.kind == test::NotAFile::Fifo && !tool.sorterProgram)
                continue; // a pipe is read as a stream on the command line: see StreamsAreReadAndWritten
            const int descriptors = test::openFileDescriptors();
            const auto outcome = tool.run({ odd, removeList, dir.file("new.txt") });
            EXPECT_EQ(test::openFileDescriptors(), descriptors) << where;
            EXPECT_FALSE(fs::exists(tool.firstOutput(dir.file("new.txt")))) << where;
            if (!tool.sorterProgram) {
                EXPECT_EQ(outcome.status, 2) << where;
                std::string expected = missing.err;
                if (const auto at = expected.find(none); at != std::string::npos)
                    expected.replace(at, none.size(), odd);
                EXPECT_EQ(outcome.err, expected) << where;
                continue;
            }
            // The sorter program has no check of its own before the run: the run names what went wrong.
            EXPECT_EQ(outcome.status, 1) << where;
            const char* text = kind.kind == test::NotAFile::Folder ? "Is a directory" : "Not a regular file";
            EXPECT_EQ(outcome.err, "fsort: " + odd + ": " + text + "\n") << where;
        }
    }
}

// What the tools must write for an input, by the reference models, worked out once.
struct Expectations
{
    explicit Expectations(const std::string& text)
        : text(text)
        , items(model::modelItems(text))
        , sorted(model::sortLines(text, 1, 30))
        , mail(model::mailScan(text, true, true).bytes)
        , html(model::htmlScan(text).bytes)
        , bracket(model::bracketScan(text).bytes)
        , comma(model::commaScan(text).bytes)
        , statistics(model::statistics(text))
    {
    }
    const std::string& text;
    std::vector<model::Piece> items;
    model::SortedLines sorted;
    std::string mail, html, bracket, comma;
    model::StatisticsOutcome statistics;

    std::string output(const Tool& tool) const
    {
        const auto itemsWhere = [&](auto keep) {
            std::string bytes;
            for (const auto& item : items) {
                if (keep(item.text))
                    bytes += item.text + "\r\n";
            }
            return bytes;
        };
        if (tool.name == "remove")
            return itemsWhere(
                [](const std::string& item) { return !item.empty() && kRemoveList.find(item) == std::string::npos; });
        if (tool.name == "merge")
            return text;
        if (tool.name == "extract")
            return itemsWhere([](const std::string& item) { return item.find('@') != std::string::npos; });
        if (tool.name == "un-extract")
            return itemsWhere([](const std::string& item) { return item.find('@') == std::string::npos; });
        if (tool.name == "split")
            return itemsWhere([](const std::string&) { return true; });
        if (tool.name == "sort" || tool.name == "fsort")
            return model::joinLines(sorted.distinct);
        if (tool.name == "retrieve mail")
            return mail;
        if (tool.name == "retrieve html")
            return html;
        if (tool.name == "retrieve bracket")
            return bracket;
        if (tool.name == "retrieve comma")
            return comma;
        if (tool.name == "stats")
            return statistics.valid + statistics.report;
        return {};
    }
};

// What a tool wrote: its output, Split's numbered files one after the other, or Stats' valid addresses and then its
// report.
std::string written(const Tool& tool, const std::string& output)
{
    if (tool.name == "stats")
        return test::readFile(output) + test::readFile(output + ".report");
    if (tool.name != "split")
        return test::readFile(output);
    std::string bytes;
    for (int number = 1; fs::exists(output + std::to_string(number) + ".txt"); ++number)
        bytes += test::readFile(output + std::to_string(number) + ".txt");
    return bytes;
}

// Memory a run may take beyond what it holds for the input: the sanitizers' shadow memory and quarantine cost
// far more than the program itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kBaseKiB = 768 << 10;
constexpr long kFactor = 3;
#else
constexpr long kBaseKiB = 48 << 10;
constexpr long kFactor = 1;
#endif

TEST(ToolHostileInput, OddFilesGiveTheModelsBytesInBoundedMemory)
{
    std::string largeList = "\"";
    for (int i = 0; i < 200000; ++i)
        largeList += "user" + std::to_string(i) + "@example.com\r\n";
    std::string blankLines;
    for (int i = 0; i < 1000000; ++i)
        blankLines += "\r\n";
    const struct Row
    {
        const char* name;
        std::string text;
    } table[] = {
        { "NUL bytes", std::string(1 << 20, '\0') },
        { "only commas", std::string(10000, ',') },
        { "only quotes", std::string(10001, '"') },
        { "a million blank lines", blankLines },
        { "CR-only and mixed line ends", "a@x\rb@y\nc@z\r\nd@w\n\re@v\r\r\nFrom: f@u\r<g@t>" },
        { "byte-order mark",
            "\xEF\xBB\xBF"
            "From: a@x\r\nb@y, \xEF\xBB\xBF<c@z>\r\n" },
        { "invalid UTF-8", "\xC3\x28@x\r\n\xFF\xFE<\xFF@\xC0>\r\nmailto:\xE2\x82@y\r\n\xED\xA0\x80, \x80\r\n" },
        { "unclosed quote at the start of a large list", largeList },
    };
    for (const auto& row : table) {
        const test::TempDir dir;
        const Files files { dir.write("list.txt", row.text), dir.write("remove.txt", kRemoveList),
            dir.file("new.txt") };
        const Unchanged inputs({ files.input, files.removeList });
        const Expectations expected(row.text);
        for (const auto& tool : tools()) {
            const std::string where = context(tool, row.name);
            const auto outcome = tool.run(files, true);
            ASSERT_EQ(outcome.status, 0) << where << ": " << outcome.err;
            if (tool.writes)
                EXPECT_EQ(written(tool, files.output), expected.output(tool)) << where;
            else
                EXPECT_EQ(outcome.out, "Addresses:  " + std::to_string(expected.items.size()) + "\n") << where;
            if (tool.sorterProgram) {
                auto extra = expected.sorted.extra;
                std::sort(extra.begin(), extra.end());
                std::vector<std::string> duplicates;
                const std::string bytes = test::readFile(files.output + ".dup");
                for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
                    duplicates.push_back(bytes.substr(at, end - at));
                std::sort(duplicates.begin(), duplicates.end());
                EXPECT_EQ(duplicates, extra) << where;
            }
            // Only the sorters hold the input; every other tool streams it.
            const bool holdsInput = tool.name == "sort" || tool.name == "fsort";
            const long bound = kBaseKiB + (holdsInput ? kFactor * 4 * static_cast<long>(row.text.size() >> 10) : 0);
            EXPECT_LE(outcome.peakKiB, bound) << where;
            inputs.verify(where);
        }
    }
}

// The folder for the largest test files: memory-backed when the system has one, so the test writes no disk.
std::string largeFileFolder()
{
    return fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
}

// Every tool on one line of length bytes without a line end: it is one item, written whole (or left out), read in
// memory of its own size. The line and each tool's output lie in a memory-backed folder when the system has one;
// when that lacks room for them the test is skipped with the reason.
void expectLongLineIsOneItem(std::size_t length)
{
    const std::string base = largeFileFolder();
    struct statvfs room
    {
    };
    ASSERT_EQ(::statvfs(base.c_str(), &room), 0) << base;
    const std::uintmax_t available = static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize;
    // The line, one tool's output of the same size, and a margin for the work files.
    const std::uintmax_t needed = 2 * std::uintmax_t(length) + (std::uintmax_t(64) << 20);
    if (available < needed)
        GTEST_SKIP() << base << " has " << (available >> 20) << " MiB free; a line of " << (length >> 20)
                     << " MiB needs " << (needed >> 20) << " MiB";
    std::string pattern = base + "/quillmark-line-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    struct Cleanup
    {
        std::string folder;
        ~Cleanup() { fs::remove_all(folder); }
    } cleanup { folder };
    Files files { folder + "/line.txt", folder + "/remove.txt", folder + "/new.txt" };
    {
        std::FILE* file = std::fopen(files.input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(1 << 20, 'x');
        for (std::size_t done = 0; done < length; done += block.size())
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size()) << files.input;
        ASSERT_EQ(std::fclose(file), 0) << files.input;
        std::FILE* removeFile = std::fopen(files.removeList.c_str(), "wb");
        ASSERT_NE(removeFile, nullptr);
        ASSERT_GE(std::fputs("xx", removeFile), 0);
        ASSERT_EQ(std::fclose(removeFile), 0) << files.removeList;
    }
    const long lineKiB = static_cast<long>(length >> 10);
    for (const auto& tool : tools()) {
        const auto outcome = tool.run(files, true);
        ASSERT_EQ(outcome.status, 0) << tool.name << ": " << outcome.err;
        const bool none = tool.name == "extract" || tool.name == "retrieve mail" || tool.name == "retrieve html"
            || tool.name == "retrieve bracket" || tool.name == "stats";
        if (!tool.writes) {
            EXPECT_EQ(outcome.out, "Addresses:  1\n");
        } else {
            const std::string output = tool.firstOutput(files.output);
            if (tool.name == "stats") {
                EXPECT_EQ(test::readFile(output + ".report"), model::statistics("x").report) << "one invalid item";
            }
            if (none)
                EXPECT_EQ(fs::file_size(output), 0u) << tool.name;
            else
                EXPECT_TRUE(test::holdsRun(output, 'x', length, tool.name == "merge" ? "" : "\r\n")) << tool.name;
            fs::remove(output);
            fs::remove(files.output + ".dup");
        }
        // Merge copies blocks; every other tool holds the one line, and growing its buffer may briefly need the
        // old and the new one.
        const long bound = tool.name == "merge" ? kBaseKiB : kBaseKiB + kFactor * 5 * lineKiB / 2;
        EXPECT_LE(outcome.peakKiB, bound) << tool.name;
        EXPECT_TRUE(test::holdsRun(files.input, 'x', length, "")) << tool.name << " changed its input";
    }
}

// Runs with the "large" label only (ctest -L large); the default run has the 128 MiB line below.
TEST(ToolHostileInput, GibibyteLineWithoutLineEndIsOneItemReadInMemoryOfItsOwnSize)
{
    expectLongLineIsOneItem(std::size_t(1) << 30);
}

TEST(ToolHostileInput, LineOf128MebibytesWithoutLineEndIsOneItemReadInMemoryOfItsOwnSize)
{
    expectLongLineIsOneItem(std::size_t(128) << 20);
}

TEST(ToolNames, NamesAShellWouldTreatSpeciallyAreOneLiteralArgumentEach)
{
    const std::vector<std::string> names {
        "a list with blanks.txt",
        "quotes \"double\" and 'single'.txt",
        "semi;colon & amp | pipe.txt",
        "$(touch substituted).txt",
        "`touch backquoted`.txt",
        "new\nline.txt",
        "-o leading dash.txt",
        "--help",
    };
    for (const auto& tool : tools()) {
        for (const auto& name : names) {
            const test::TempDir dir;
            const std::string where = context(tool, name);
            // Split's base name may hold no slash, so its files go beside the input.
            const Files files { dir.write(name, kList), dir.write("-" + name + ".remove", kRemoveList),
                dir.file("out " + name) };
            const Unchanged inputs({ files.input, files.removeList });
            const auto outcome = tool.run(files, true);
            EXPECT_EQ(outcome.status, 0) << where << ": " << outcome.err;
            if (tool.writes) {
                EXPECT_TRUE(fs::is_regular_file(tool.firstOutput(files.output))) << where;
            }
            const std::set<std::string> inputNames { name, nameOf(files.removeList) };
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                const std::string found = entry.path().filename().string();
                EXPECT_TRUE(inputNames.count(found) || found.rfind("out ", 0) == 0)
                    << where << ": unexpected file " << found;
            }
            EXPECT_FALSE(fs::exists("substituted") || fs::exists("backquoted")) << where << ": a shell ran";
            inputs.verify(where);
        }
    }
}

TEST(ToolChecks, OutputThatIsTheInputIsRefusedByAnyOfItsNames)
{
    struct Row
    {
        const char* name;
        // Given the file that the output names, returns the input's name for it and the output as given.
        std::function<std::pair<std::string, std::string>(
            const test::TempDir&, const std::string& file, const std::string& output)>
            names;
    } table[] = {
        { "the same path",
            [](const test::TempDir&, const std::string& file, const std::string& output) {
                return std::pair { file, output };
            } },
        { "a symbolic link",
            [](const test::TempDir& dir, const std::string& file, const std::string& output) {
                EXPECT_EQ(::symlink(file.c_str(), dir.file("link.txt").c_str()), 0);
                return std::pair { dir.file("link.txt"), output };
            } },
        { "a hard link",
            [](const test::TempDir& dir, const std::string& file, const std::string& output) {
                EXPECT_EQ(::link(file.c_str(), dir.file("hard.txt").c_str()), 0);
                return std::pair { dir.file("hard.txt"), output };
            } },
        { "a relative path",
            [](const test::TempDir& dir, const std::string& file, const std::string& output) {
                EXPECT_EQ(::chdir(dir.path().c_str()), 0);
                return std::pair { file, "./" + nameOf(output) };
            } },
    };
    const std::string home = fs::current_path().string();
    for (const auto& tool : tools()) {
        if (!tool.writes)
            continue;
        for (const auto& row : table) {
            const test::TempDir dir;
            const std::string where = context(tool, row.name);
            const std::string output = dir.file("list");
            const std::string file = dir.write(nameOf(tool.firstOutput(output)), kList);
            const auto [input, given] = row.names(dir, file, output);
            const Files files { input, dir.write("remove.txt", kRemoveList), given };
            const Unchanged removeList({ files.removeList });
            const auto outcome = tool.run(files);
            ASSERT_EQ(::chdir(home.c_str()), 0);
            removeList.verify(where);
            if (tool.sorterProgram) {
                // The sorter reads its whole input before it opens an output, so it may sort a file in place.
                EXPECT_EQ(outcome.status, 0) << where << ": " << outcome.err;
                EXPECT_EQ(test::readFile(file), model::joinLines(model::sortLines(kList, 1, 30).distinct)) << where;
                continue;
            }
            EXPECT_EQ(outcome.status, 2) << where << ": " << outcome.err;
            EXPECT_FALSE(outcome.err.empty()) << where;
            EXPECT_EQ(test::readFile(file), kList) << where;
        }
    }
}

} // namespace
