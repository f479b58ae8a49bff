// SPDX-License-Identifier: MIT
#include "core/error.h"
#include "core/output.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmark::core;
using quillmark::test::folderEntries;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

mode_t permissions(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Both ways of writing beside the target: an unnamed file, and the named one of file systems without them.
class ReplaceOutput : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { allowUnnamedFiles(GetParam()); }
    void TearDown() override { allowUnnamedFiles(true); }
};

TEST_P(ReplaceOutput, TheOldFileStaysUntilCloseAndNothingElseIsLeft)
{
    TempDir dir;
    const std::string path = dir.write("new.txt", "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        OutputFile output(path, 4);
        output.writeLine("first");
        output.flush();
        EXPECT_EQ(readFile(path), "old\r\n") << "replaced before close";
        output.writeLine("second");
        output.close();
    }
    EXPECT_EQ(readFile(path), "first\r\nsecond\r\n");
    EXPECT_EQ(permissions(path), 0640u);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string> { "new.txt" }));

    for (const bool abandonFirst : { false, true }) {
        {
            OutputFile output(path, 4);
            output.writeLine("dropped");
            output.flush();
            if (abandonFirst)
                output.abandon();
        } // a file not closed is dropped, as when a run fails
        EXPECT_EQ(readFile(path), "first\r\nsecond\r\n");
        EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string> { "new.txt" }));
    }

    // A new file takes the usual permission bits.
    const mode_t mask = ::umask(022);
    OutputFile fresh(dir.file("fresh.txt"));
    fresh.write("x");
    fresh.close();
    ::umask(mask);
    EXPECT_EQ(permissions(dir.file("fresh.txt")), 0644u);
}

// Room set aside beyond what is written is given back on close, whether the write stopped short of it or the
// buffered writer wrote the rest; a dropped file stays dropped.
TEST_P(ReplaceOutput, ReservedRoomIsCutBackToWhatWasWritten)
{
    TempDir dir;
    const std::string path = dir.write("merged.txt", "old\r\n");
    {
        OutputFile output(path, 4);
        output.reserve(1 << 20);
        output.writeLine("first");
        output.writeLine("second");
        output.close();
    }
    EXPECT_EQ(readFile(path), "first\r\nsecond\r\n");
    {
        OutputFile output(path, 4);
        output.reserve(1 << 20);
        output.writeLine("dropped");
    }
    EXPECT_EQ(readFile(path), "first\r\nsecond\r\n");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string> { "merged.txt" }));
}

// A link is written through: the file it names is replaced and the link stays a link; a dangling link gets the
// file it names.
TEST_P(ReplaceOutput, LinksAreFollowed)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    const std::string target = dir.write("sub/target.txt", "old\r\n");
    ASSERT_EQ(::symlink("sub/target.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("link.txt", dir.file("chain.txt").c_str()), 0);
    ASSERT_EQ(::symlink("sub/missing.txt", dir.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("loop.txt", dir.file("loop.txt").c_str()), 0);

    for (const char* name : { "link.txt", "chain.txt" }) {
        OutputFile output(dir.file(name));
        output.write(name);
        output.close();
        EXPECT_EQ(readFile(target), name);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name)));
    }
    OutputFile dangling(dir.file("dangling.txt"));
    dangling.write("made");
    dangling.close();
    EXPECT_EQ(readFile(dir.file("sub/missing.txt")), "made");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.txt")));

    try {
        OutputFile loop(dir.file("loop.txt"));
        ADD_FAILURE() << "a loop of links was opened";
    } catch (const IoError& failure) {
        EXPECT_EQ(failure.error().path, dir.file("loop.txt"));
        EXPECT_EQ(failure.error().code, std::errc::too_many_symbolic_link_levels);
    }
    EXPECT_EQ(folderEntries(dir.file("sub")), (std::set<std::string> { "missing.txt", "target.txt" }));
}

// The errors a plain open would give, named by the path as given, and nothing created.
TEST_P(ReplaceOutput, FailuresNameThePathAndCreateNothing)
{
    TempDir dir;
    const std::string file = dir.write("file.txt", "x");
    std::filesystem::create_directory(dir.file("folder"));
    struct Row
    {
        std::string path;
        std::errc code;
    } table[] = {
        { dir.file("folder"), std::errc::is_a_directory },
        { file + "/new.txt", std::errc::not_a_directory },
        { dir.file("missing/new.txt"), std::errc::no_such_file_or_directory },
        { dir.file(std::string(300, 'n')), std::errc::filename_too_long },
        { "", std::errc::no_such_file_or_directory },
    };
    for (const auto& row : table) {
        try {
            OutputFile output(row.path);
            ADD_FAILURE() << row.path << " was opened";
        } catch (const IoError& failure) {
            EXPECT_EQ(failure.error().path, row.path);
            EXPECT_EQ(failure.error().code, row.code) << row.path;
        }
    }
    // A file the user may not write is not replaced, though the folder would allow it (root may write anything).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        EXPECT_THROW(OutputFile { file }, IoError);
        EXPECT_EQ(readFile(file), "x");
    }
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string> { "file.txt", "folder" }));
}

// Devices are written in place: a full disk fails on the write, /dev/null takes everything.
TEST_P(ReplaceOutput, DevicesAreWrittenInPlace)
{
    TempDir dir;
    ASSERT_EQ(::symlink("/dev/full", dir.file("full.txt").c_str()), 0);
    OutputFile full(dir.file("full.txt"), 1);
    try {
        full.write("xy");
        full.close();
        ADD_FAILURE() << "a write to a full disk succeeded";
    } catch (const IoError& failure) {
        EXPECT_EQ(failure.error().path, dir.file("full.txt"));
        EXPECT_EQ(failure.error().code, std::errc::no_space_on_device);
    }
    OutputFile null("/dev/null");
    null.write("x");
    null.close();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("full.txt")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, ReplaceOutput, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
