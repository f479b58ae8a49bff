// SPDX-License-Identifier: MIT
#include "core/input.h"
#include "core/merge.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillmark::core;
using quillmark::test::readFile;
using quillmark::test::TempDir;

namespace {

// Same fixture lookup as the extract tests: tests/fixtures/listtools, found from this source
// file's location.
std::string fixture(const char* name)
{
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures/listtools" / name).string();
}

// Fixed seed 7, so every call returns the same bytes for a given size; each 32-bit draw is cut
// down to a char.
std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Records, in order, each percent the run reports.
struct Recorder : ProgressSink
{
    std::vector<double> percents;
    void percent(double value) override { percents.push_back(value); }
};

// Both ways of copying, and blocks small enough that every edge falls inside a line end, a quote or a NUL.
TEST(MergeEngine, CopiesEveryByteInListOrderWithEitherCopy)
{
    TempDir dir;
    const std::string mixed = fixture("mixed.txt");
    const std::string noLineEnd = dir.write("noend.txt", "x@y");
    const std::string empty = dir.write("empty.txt", "");
    const std::string second = dir.write("second.txt", "a@b,\"c\"\r\n\r\na@b\r\n");
    // A file without a line end, an empty file and repeats. The merge must add nothing between
    // files, so "x@y" runs straight into the next file's first byte.
    const std::vector<std::string> inputs { noLineEnd, mixed, empty, second, noLineEnd, mixed };
    std::string expected;
    // The expected output is the plain concatenation of every input's bytes.
    for (const auto& input : inputs)
        expected += readFile(input);

    // Blocks of 1, 2 and 3 bytes split every line end, quote and NUL; kMergeBlockSize adds the
    // engine's own size.
    for (const std::size_t blockSize : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 }, kMergeBlockSize }) {
        MergeParams params { inputs, dir.file("merged.txt"), blockSize };
        const MergeResult result = runMerge(params);
        ASSERT_FALSE(result.error) << result.error->message();
        EXPECT_EQ(readFile(params.outputPath), expected) << "block " << blockSize;
        // bytes counts every byte copied, here the length of the concatenation.
        EXPECT_EQ(result.bytes, static_cast<std::int64_t>(expected.size()));
    }
    // The input given twice is left as it was.
    EXPECT_EQ(readFile(noLineEnd), "x@y");
}

TEST(MergeEngine, FilesLargerThanOneBlockArriveWhole)
{
    TempDir dir;
    // Two full blocks and a 7-byte tail, so the file spans three blocks and the last one is short.
    const std::string big = randomBytes(kMergeBlockSize * 2 + 7);
    const std::string first = dir.write("big.bin", big);
    const std::string second = dir.write("tail.txt", "end\r\n");
    MergeParams params { { first, second, first }, dir.file("merged.txt"), kMergeBlockSize };
    Recorder recorder;
    const MergeResult result = runMerge(params, recorder);
    ASSERT_FALSE(result.error) << result.error->message();
    // EXPECT_TRUE on == keeps a mismatch from printing the random bytes.
    EXPECT_TRUE(readFile(params.outputPath) == big + "end\r\n" + big);
    // Progress must arrive, never go down, and end on exactly 100.
    ASSERT_FALSE(recorder.percents.empty());
    EXPECT_DOUBLE_EQ(recorder.percents.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(recorder.percents.begin(), recorder.percents.end()));
}

TEST(MergeEngine, EmptyInputsGiveAnEmptyFileThatReplacesALongerOne)
{
    TempDir dir;
    const std::string empty = dir.write("empty.txt", "");
    // Two empty inputs over a 5000-byte old file: a zero-length result must still replace it
    // whole.
    MergeParams params { { empty, empty }, dir.write("merged.txt", std::string(5000, 'z')) };
    const MergeResult result = runMerge(params);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(readFile(params.outputPath), "");
    EXPECT_EQ(result.bytes, 0);
}

// A file the system makes up as it is read reports no size: the copy reads it to its end all the same.
TEST(MergeEngine, GeneratedFilesGiveTheBytesAReadGives)
{
    const std::string generated = "/proc/sys/kernel/ostype";
    if (!std::filesystem::exists(generated))
        GTEST_SKIP() << "no " << generated;
    TempDir dir;
    MergeParams params { { generated }, dir.file("merged.txt") };
    const MergeResult result = runMerge(params);
    ASSERT_FALSE(result.error) << result.error->message();
    EXPECT_EQ(readFile(params.outputPath), readWholeFile(generated));
    // Guards against both sides being empty, which would let the compare above pass with nothing
    // copied.
    EXPECT_FALSE(readFile(params.outputPath).empty());
}

TEST(MergeEngine, FailuresNameTheFileAndKeepTheOldOutput)
{
    TempDir dir;
    const std::string first = dir.write("first.txt", "a@x\r\n");
    const std::string gone = dir.file("gone.txt");

    // An empty output path fails with no such file or directory, and the error path is the empty
    // string as given.
    auto result = runMerge({ { first }, "" });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(result.error->path, "");

    // first, missing, first: the five bytes of the first file are copied and counted before the
    // missing file fails the run. bytes stays at 5, and the old output is kept.
    MergeParams vanished { { first, gone, first }, dir.write("merged.txt", "old\r\n") };
    result = runMerge(vanished);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, gone);
    EXPECT_EQ(result.error->code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(vanished.outputPath), "old\r\n");
    EXPECT_EQ(result.bytes, 5);

    // An output inside a folder that does not exist fails, and the error names the output path.
    result = runMerge({ { first }, dir.file("no/such/folder.txt") });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, dir.file("no/such/folder.txt"));

    // A folder given as an input fails with is_a_directory.
    result = runMerge({ { dir.path() }, dir.file("merged.txt") });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, std::errc::is_a_directory);

    // /dev/full takes the open and fails the write with ENOSPC, reported against the output path.
    result = runMerge({ { first }, "/dev/full", kMergeBlockSize });
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->path, "/dev/full");
    EXPECT_EQ(result.error->code, std::errc::no_space_on_device);
}

// Where the kernel will not copy file to file (a pipe on either side, an output opened to append), the copy goes on
// through memory: every byte arrives, in order, and the steps told add up to them.
TEST(MergeEngine, CopiesWhereTheKernelRefusesThroughMemory)
{
    TempDir dir;
    // Larger than one merge block, so even the pipe-to-pipe row, which steps a whole block at a
    // time, needs more than one step.
    const std::string bytes = randomBytes(kMergeBlockSize + 4099);
    const std::string file = dir.write("input.bin", bytes);
    enum class End { File, Pipe, Append };
    // step is the size of the buffer handed to copyToDescriptor, and no callback may report more
    // than that. The last table row, file to file in 3-byte steps, is the plain case set beside
    // the refused ones.
    struct Row
    {
        End from, to;
        std::size_t step;
    } table[] = {
        { End::File, End::Pipe, 4096 },
        { End::Pipe, End::File, 4096 },
        { End::Pipe, End::Pipe, kMergeBlockSize },
        { End::File, End::Append, 4096 },
        { End::File, End::File, 3 },
    };
    for (const auto& row : table) {
        const std::string context = "from " + std::to_string(int(row.from)) + " to " + std::to_string(int(row.to));
        // FIFOs left by the previous row are removed first, as mkfifo fails on an existing name.
        const std::string inPipe = dir.file("in.pipe"), outPipe = dir.file("out.pipe");
        ::unlink(inPipe.c_str());
        ::unlink(outPipe.c_str());
        std::thread feeder, drainer;
        std::string drained;
        if (row.from == End::Pipe) {
            ASSERT_EQ(::mkfifo(inPipe.c_str(), 0600), 0);
            // Opening a FIFO for writing blocks until a reader opens it, so the feeder runs on its
            // own thread. Its close at the end is what gives the reader end of file.
            feeder = std::thread([&] {
                const int fd = ::open(inPipe.c_str(), O_WRONLY);
                for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
                    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
                    if (put <= 0)
                        break;
                    done += static_cast<std::size_t>(put);
                }
                ::close(fd);
            });
        }
        if (row.to == End::Pipe) {
            ASSERT_EQ(::mkfifo(outPipe.c_str(), 0600), 0);
            // The main thread's open of this FIFO for writing blocks until the drainer opens the
            // read end. The drainer then reads until every writer has closed.
            drainer = std::thread([&] {
                const int fd = ::open(outPipe.c_str(), O_RDONLY);
                char buffer[8192];
                for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                    drained.append(buffer, static_cast<std::size_t>(got));
                ::close(fd);
            });
        }
        // The append row starts from "head", which the copy must leave in front. The other rows
        // start empty and open with O_TRUNC.
        const std::string outFile = dir.write("out.bin", row.to == End::Append ? "head" : "");
        const int out = row.to == End::Pipe
            ? ::open(outPipe.c_str(), O_WRONLY)
            : ::open(outFile.c_str(), O_WRONLY | (row.to == End::Append ? O_APPEND : O_TRUNC));
        ASSERT_GE(out, 0) << context;
        std::size_t told = 0;
        {
            // The inner block destroys the input before the output is closed and the threads are
            // joined.
            InputFile input(row.from == End::Pipe ? inPipe : file);
            std::vector<char> block(row.step);
            // The count from each step is added up, and none may exceed the buffer.
            EXPECT_NO_THROW(copyToDescriptor(input, out, "out", block, [&](std::size_t n) {
                EXPECT_LE(n, row.step) << context;
                told += n;
            })) << context;
        }
        ::close(out);
        if (feeder.joinable())
            feeder.join();
        if (drainer.joinable())
            drainer.join();
        // The reported steps must add up to every byte.
        EXPECT_EQ(told, bytes.size()) << context;
        const std::string written = row.to == End::Pipe ? drained : readFile(outFile);
        EXPECT_TRUE(written == (row.to == End::Append ? "head" + bytes : bytes)) << context;
    }
}

TEST(MergeCheck, MessagesInOrder)
{
    TempDir dir;
    const std::string first = dir.write("first.txt", "a");
    const std::string missing = dir.file("missing.txt");
    // text is the expected message start, or nullptr when the check must pass; title is the
    // expected title.
    struct Row
    {
        MergeParams params;
        const char* text; // nullptr: the check passes
        const char* title;
    } table[] = {
        { { {}, dir.file("out.txt") }, "Please add the files you want to merge.", "Merge Files" },
        { { { first, missing, dir.path() }, "" }, "Invalid path or file name for: \r", "Remove File" },
        { { { first, dir.path(), missing }, "" }, "Invalid path or file name for: \r", "Remove File" },
        { { { first, first }, "" }, nullptr, nullptr },
        { { { first }, dir.file("out.txt") }, nullptr, nullptr },
    };
    for (const auto& row : table) {
        const auto failure = checkMerge(row.params, isExistingFile);
        if (!row.text) {
            // The streamed text is evaluated only when the check fails unexpectedly, so failure is
            // set whenever it is read.
            EXPECT_FALSE(failure) << failure->text;
            continue;
        }
        ASSERT_TRUE(failure) << row.text;
        std::string text = row.text;
        // Both bad-path rows put the bad entry second, so its path completes the message; the
        // no-inputs row has no path to add.
        if (row.params.inputs.size() > 1)
            text += row.params.inputs[1];
        EXPECT_EQ(failure->text, text);
        // Every failing row has style 48, the empty list included, unlike extract's style 0.
        EXPECT_EQ(failure->style, 48);
        EXPECT_EQ(failure->title, row.title);
    }
}

TEST(MergeCheck, RefusesAnOutputThatIsAnInputByAnyName)
{
    TempDir dir;
    const std::string first = dir.write("first.txt", "a\r\n");
    const std::string second = dir.write("second.txt", "b\r\n");
    ASSERT_EQ(::symlink(second.c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::link(second.c_str(), dir.file("hard.txt").c_str()), 0);
    // The output names the second input four ways: its own path, a symlink, a hard link, and a
    // path through ".". The check must refuse each, so it compares files rather than strings.
    for (const std::string& output :
        { second, dir.file("link.txt"), dir.file("hard.txt"), dir.path() + "/./second.txt" }) {
        const auto failure = checkMerge({ { first, second }, output }, isExistingFile);
        ASSERT_TRUE(failure) << output;
        EXPECT_EQ(failure->text, "The output file is the same file as one of the input files:\r" + output);
        EXPECT_EQ(failure->title, "Merge Files");
    }
    // No check writes to an input.
    EXPECT_EQ(readFile(second), "b\r\n");
}

} // namespace
