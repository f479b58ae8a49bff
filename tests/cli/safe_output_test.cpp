// SPDX-License-Identifier: MIT
// What a run that fails or is stopped leaves behind, as a user sees it from a shell: the old output as it was,
// the inputs unchanged, no file of the run's own, and an exit status that says what happened.
#include "CliRunner.h"
#include "ToolTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace quillmark::test::tools;

// The tools that run in this program. The Sort tool's own guarantees (work files, spill files) have tests of
// their own beside the sorter's.
std::vector<Tool> plainTools()
{
    std::vector<Tool> chosen;
    for (const auto& tool : tools()) {
        if (tool.name != "sort" && !tool.sorterProgram)
            chosen.push_back(tool);
    }
    return chosen;
}

mode_t permissions(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The outputs a run would replace, each holding an old list with its own permission bits.
std::string prepareOldOutput(const test::TempDir& dir, const Tool& tool)
{
    const std::string output = dir.file("new.txt");
    if (tool.writes) {
        const std::string first = dir.write(nameOf(tool.firstOutput(output)), "old\r\n");
        EXPECT_EQ(::chmod(first.c_str(), 0604), 0);
    }
    return output;
}

void expectOldOutput(const test::TempDir& dir, const Tool& tool, const std::string& output, const std::string& where)
{
    if (!tool.writes)
        return;
    EXPECT_EQ(test::readFile(tool.firstOutput(output)), "old\r\n") << where;
    EXPECT_EQ(permissions(tool.firstOutput(output)), 0604u) << where;
    (void)dir;
}

// A file-size limit makes every write past it fail: the run fails with "File too large" naming its output, and
// replaces nothing.
TEST(SafeOutputs, FileSizeLimitFailsTheRunAndKeepsTheOldOutput)
{
    std::string list;
    while (list.size() < 256 * 1024)
        list += kList;
    for (const auto& tool : plainTools()) {
        if (!tool.writes)
            continue;
        const test::TempDir dir;
        Files files { dir.write("list.txt", list), dir.write("remove.txt", kRemoveList), {} };
        files.output = prepareOldOutput(dir, tool);
        const Unchanged inputs({ files.input, files.removeList });
        const auto before = test::folderEntries(dir.path());

        test::ProcessSetup setup;
        setup.fileSizeLimit = 4096;
        test::StartedProgram program("quillmark-cli", tool.arguments(files), setup);
        const auto outcome = program.wait();

        const std::string where = context(tool, "file-size limit");
        EXPECT_EQ(outcome.status, 1) << where << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(tool.firstOutput(files.output) + ": File too large"), std::string::npos)
            << where << ": " << outcome.err;
        expectOldOutput(dir, tool, files.output, where);
        EXPECT_EQ(test::folderEntries(dir.path()), before) << where;
        inputs.verify(where);
        if (HasFailure())
            return; // one tool's account is enough to read
    }
}

// Ctrl-C, SIGTERM and SIGHUP in the middle of a run: exit 130, 143 or 129, and the folder as it was.
TEST(SafeOutputs, SignalsStopTheRunAndLeaveTheFolderAsItWas)
{
    const test::TempDir data;
    std::string block;
    while (block.size() < (1 << 20))
        block += kList;
    const std::string big = data.file("big.txt");
    {
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 160; ++i)
            out << block;
    }
    // A remove list large enough that indexing it alone takes a while.
    const std::string removeList = data.file("remove.txt");
    {
        std::ofstream out(removeList, std::ios::binary);
        for (int i = 0; i < 400000; ++i)
            out << "user" << i << "@example.org\r\n";
    }

    for (const auto& tool : plainTools()) {
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            const test::TempDir dir;
            Files files { big, removeList, {} };
            files.output = prepareOldOutput(dir, tool);
            const auto before = test::folderEntries(dir.path());
            const std::string where = context(tool, strsignal(signal));

            test::StartedProgram program("quillmark-cli", tool.arguments(files));
            // Well into its input, and so past every set-up of the program, but far from its end.
            while (program.bytesRead() >= 0 && program.bytesRead() < (8 << 20))
                std::this_thread::yield();
            ::kill(program.pid(), signal);
            const auto outcome = program.wait();

            EXPECT_EQ(outcome.status, 128 + signal) << where << ": " << outcome.err;
            expectOldOutput(dir, tool, files.output, where);
            EXPECT_EQ(test::folderEntries(dir.path()), before) << where << ": files left behind";
        }
    }
    EXPECT_EQ(test::folderEntries(data.path()), (std::set<std::string> { "big.txt", "remove.txt" }));
}

// Standard output that cannot take the captions (a full disk, a descriptor the caller closed) fails the command.
TEST(SafeOutputs, StandardOutputThatCannotBeWrittenFailsTheCommand)
{
    const test::TempDir dir;
    Files files { dir.write("list.txt", kList), dir.write("remove.txt", kRemoveList), dir.file("new.txt") };
    struct Row
    {
        const char* stdoutPath;
        const char* text;
    } table[] = { { "/dev/full", "No space left on device" }, { "-", "Bad file descriptor" } };
    for (const auto& tool : plainTools()) {
        for (const auto& row : table) {
            const std::string where = context(tool, row.stdoutPath);
            test::ProcessSetup setup;
            setup.stdoutPath = row.stdoutPath;
            test::StartedProgram program("quillmark-cli", tool.arguments(files), setup);
            const auto outcome = program.wait();
            EXPECT_EQ(outcome.status, 1) << where;
            EXPECT_EQ(outcome.err, std::string("quillmark-cli: standard output: ") + row.text + "\n") << where;
        }
    }
}

} // namespace
