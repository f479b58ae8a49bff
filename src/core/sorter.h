// SPDX-License-Identifier: MIT
#pragma once

#include "core/error.h"
#include "core/output.h"
#include "core/progress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::core {

// The key of /K=start,length: bytes start to start+length-1 of a line (1-based), cut short by the line's end.
struct SortKey
{
    std::size_t start = 1;
    std::size_t length = 30;
};

// The sort order: key bytes first, ties broken by the whole line; bytes compare as unsigned values, a shorter
// text that is the beginning of a longer one comes first. Negative, zero or positive like memcmp.
int compareLines(std::string_view a, std::string_view b, const SortKey& key);

// The external sorter (the sorter program's, and the Sort tool's over its work file): lines of any number sorted
// in memory where they fit and through sorted runs on disk where they do not. What the sorter reads and writes. The
// input is read as whole lines (CR LF, lone CR or lone LF end a line; a last line without a line end is a line; a UTF-8
// byte-order mark at the very start is skipped). Blank lines are dropped. The output gets every distinct line once, in
// sort order; the duplicates file gets every further copy of a line, one line each, so that the two files together hold
// exactly the input's non-blank lines. Both are written with CR LF line ends and only opened after the whole input has
// been read; both replace their files only once both are complete, so a failed or killed sort leaves the old ones as
// they were.
struct ExternalSorterParams
{
    std::string inputPath;
    std::string outputPath;
    std::string duplicatesPath;
    SortKey key;
    // Bytes of memory the sorter may hold for lines; above it, sorted runs go to temporary files beside the
    // output and are merged. 0 means defaultMemoryBudget().
    std::size_t memoryBudget = 0;
    // Worker threads for the in-memory sort; 0 means one per core.
    unsigned threads = 0;
    // An open descriptor of the input, read from its start instead of opening inputPath (which then only names
    // it in errors); the caller keeps it open. -1 opens inputPath.
    int inputDescriptor = -1;
    // How the duplicates file is written: replaced like the output, or, for the Sort tool's work file, written
    // in place without following a link at its name.
    OutputKind duplicatesKind = OutputKind::Replace;
    // Lines equal when their ASCII letters are lowered are duplicates (the key is then not used): of each such
    // group the first line in input order goes to the output, in sort order as usual, and the others to the
    // duplicates file, in the order of their lowered text and, within a group, of the input.
    bool ignoreCase = false;
};

struct ExternalSorterResult
{
    std::int64_t written = 0; // distinct lines written to the output
    std::int64_t duplicates = 0; // lines written to the duplicates file
    std::int64_t runs = 0; // sorted runs spilled to temporary files (0 when everything fit in memory)
    std::optional<RunError> error;
};

// The most the default budget takes. A list held whole costs its bytes and 16 bytes a line besides (for addresses,
// about 1.7 times the file), while sorting it in runs of 64 MiB measured about as fast at 10 M addresses (and 16 MiB
// about half again slower): with this cap a large list is sorted in a small, fixed amount of memory.
inline constexpr std::size_t kDefaultMemoryCap = std::size_t(64) << 20;

// The budget used when ExternalSorterParams::memoryBudget is 0: a quarter of the physical memory, at most
// kDefaultMemoryCap.
std::size_t defaultMemoryBudget();

// Sorts and de-duplicates as described above. Progress: inputSorted() after the input has been read and sorted,
// outputWritten() when the output is complete. The stop is checked at these, after each chunk and after each
// merge of runs; a stopped sort leaves the old output and duplicates file as they were. A failure (unreadable input, an
// output that cannot be created, no room, a thread that cannot be started) comes back as the error. Sorted runs go to
// unnamed files in the output's folder, known only by their descriptors, so nothing of them is left however the sort
// ends. The duplicates file may not be the output or the input (refused with an error naming it).
ExternalSorterResult runSorter(const ExternalSorterParams& params, const RunContext& context = {});

} // namespace quillmark::core
