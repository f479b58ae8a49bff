// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/progress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::core {

// The block size of a merge: the most memory a merge holds.
inline constexpr std::size_t kMergeBlockSize = 1 << 20;

// The Merge tool: the inputs' bytes, unchanged and in list order, one after the other in a new file.
struct MergeParams
{
    std::vector<std::string> inputs; // copied whole, first to last; the same file may come twice
    std::string outputPath; // created anew
    // The most a single copy moves, between two progress points; also the block of the copy through memory.
    std::size_t blockSize = kMergeBlockSize;
};

struct MergeResult
{
    std::int64_t bytes = 0; // bytes written to the output
    std::optional<RunError> error;
};

// The titles of the Merge window's check boxes: the empty list, an input path that is not a file.
inline constexpr const char* kMergeListTitle = "Merge Files";
inline constexpr const char* kMergePathTitle = "Remove File";
// The title of the run-time error box.
inline constexpr const char* kMergeErrorTitle = "Merge File";

// The checks before a run, in order: the list has an entry; each entry is an existing file (first failure in
// list order); the output is none of the inputs. The output path itself is not examined, not even for being
// empty: that fails in the run.
std::optional<CheckFailure> checkMerge(const MergeParams& params, const FileLookup& exists);

// Copies input from where it stands to its end into the descriptor out, in steps of at most block.size() bytes,
// telling copied() the bytes of each. The kernel copies, file to file, where it
// will (copy_file_range, then sendfile); where it refuses (different file systems, a pipe or terminal on either side,
// an output opened to append, a kernel without the call), the rest goes through block in memory. Failures throw IoError
// naming outputPath (or the input, for a read through memory).
void copyToDescriptor(InputFile& input, int out, const std::string& outputPath, std::vector<char>& block,
    const std::function<void(std::size_t)>& copied);

// The run. Opens the output first, then each input in turn, copying it by copyToDescriptor() in steps of at most
// blockSize bytes up to its end, so no file is ever held whole. Progress: percent() of the bytes copied against the
// inputs' sizes taken at the start, after each block; the stop is checked there. On failure the output keeps what was
// written.
MergeResult runMerge(const MergeParams& params, const RunContext& context = {});

} // namespace quillmark::core
