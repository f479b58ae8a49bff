// SPDX-License-Identifier: MIT
#pragma once

// The sorter's writing: sorted lines into the output and the duplicates file, or into runs spilled to disk that
// are then merged.

#include "core/input.h"
#include "core/output.h"
#include "core/sorter.h"
#include "core/sorter_radix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core::sorting {

// The output and the duplicates file: each distinct line once in the output, every further copy in the
// duplicates file. Lines arrive in sort order.
class SortedOutput
{
public:
    SortedOutput(const ExternalSorterParams& params, ExternalSorterResult& result);

    void add(std::string_view line);
    // Copies of parts merged apart, which follow every line added so far: distinct lines (written of them) to the
    // output, duplicates to the duplicates file. Nothing is added after them.
    void appendPart(InputFile& distinct, std::int64_t written, InputFile& duplicates, std::int64_t copies);
    // The in-memory path knows the previous line's bytes stay put; it skips the copy.
    void addStable(std::string_view line, std::string_view previous, bool hasPrevious);
    // A line known to be distinct into the output; a line known to be a duplicate into the duplicates file.
    void addDistinct(std::string_view line);
    void addDuplicate(std::string_view line);
    // Both files are written out before either replaces its old one, and the output goes last: a failure on the
    // way leaves the old output as it was (the destructor drops what was not put in place).
    void close();

private:
    OutputFile m_output;
    OutputFile m_duplicates;
    ExternalSorterResult& m_result;
    std::string m_last;
    bool m_hasLast = false;
};

// A sorted run on disk, every copy of a line kept. It is an unnamed file in the output's folder, known only by its
// descriptor, so that nothing of it outlives the sort however the sort ends, a kill included; no file of an
// earlier sort is ever read as one. Where the file system has no unnamed files, a named one is made and its name
// removed at once. Failures name the output, whose folder is where the runs must go.
class SpillFile
{
public:
    SpillFile(const std::string& folder, const std::string& shownPath);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Lines arrive in sort order.
    void add(std::string_view line);
    // Bytes written so far, the buffered ones included.
    std::uint64_t size() const { return m_flushed + m_used; }
    // Writes what is buffered and hands the run over, to be read from its start.
    std::unique_ptr<InputFile> finish();

private:
    void flush();
    void writeAll(const char* data, std::size_t size);

    std::string m_shownPath;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_flushed = 0;
};

inline constexpr std::uint64_t kNoSplit = ~std::uint64_t(0);

// A run waiting to be merged, and how many merges made it: runs of one level hold about the same number of lines.
// split is the byte offset of its first line whose top digit is the sort's split digit or more (kNoSplit for a
// run made by a merge, which is not cut).
struct PendingRun
{
    std::unique_ptr<InputFile> file;
    unsigned level = 0;
    std::uint64_t split = kNoSplit;
};

// A sorted chunk's lines, in order, into the output or into a run.
void writeChunk(const char* data, const SortedChunk& chunk, SortedOutput& output);
void writeChunk(const char* data, const SortedChunk& chunk, SpillFile& run);
// The same into a run, cut before the record at index split: the byte offset of that record's line in the run.
std::uint64_t writeChunk(const char* data, const SortedChunk& chunk, SpillFile& run, std::size_t split);

// The lines of a chunk sorted with letter case ignored: the first of each group of lines equal so (the lowest in
// the chunk) goes to the output, the others to the duplicates file in the chunk's order; the kept lines are then put
// in plain sort order, on workers threads, and written.
void writeFoldedChunk(const char* data, SortedChunk& chunk, SortedOutput& output, unsigned workers);

// Merges sorted runs, smallest line first, into the output; equal lines keep coming one after the other. Each
// run's file is closed as soon as it is used up.
void mergeRuns(std::vector<PendingRun> runs, SortedOutput& output, const SortKey& key, std::size_t bufferSize);

// mergeRuns on two threads: each run is cut at its split, the first parts merged into the output and the second
// parts at the same time into runs of their own in folder, which are then appended. Every run must have a split;
// the runs are closed and cleared.
void mergeRunsInTwo(std::vector<PendingRun>& runs, SortedOutput& output, const SortKey& key, std::size_t bufferSize,
    const std::string& folder, const std::string& shownPath);

// Merges runs sorted with letter case ignored, in input order (lines equal so come from the earlier run first):
// the first line of each group of lines equal so goes to kept, the others to the output's duplicates file.
void mergeFoldedRuns(std::vector<PendingRun> runs, SortedOutput& output, SpillFile& kept, std::size_t bufferSize);

// Merges the last count runs into one run of the next level, spilled into folder; with params.ignoreCase, of runs
// sorted so, the earlier's lines first among equal ones.
void mergeLastRuns(std::vector<PendingRun>& runs, std::size_t count, const std::string& folder,
    const ExternalSorterParams& params, std::size_t bufferSize);

} // namespace quillmark::core::sorting
