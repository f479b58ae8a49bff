// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::core {

// The Remove tool: the items of an address list that do not occur anywhere in the remove list's whole content.
// Two choices change the rule: whole items (an item goes only when it equals an item of the remove list, which is
// then read item by item like the address list) and ignoring letter case (ASCII letters compare without case,
// under either rule).

// Items are decided in batches of up to this many bytes of item text; a longer item is decided on its own.
inline constexpr std::size_t kRemoveBatchBytes = 4 << 20;

struct RemoveParams
{
    std::string listPath; // the address list, read item by item
    std::string removePath; // the remove list, read whole
    std::string newPath; // the new list, created anew
    std::size_t readBufferSize = kReadBufferSize;
    std::size_t batchBytes = kRemoveBatchBytes;
    bool wholeItems = false; // an item goes only when it equals an item of the remove list
    bool ignoreCase = false; // ASCII letters compare without case
};

struct RemoveResult
{
    std::int64_t removed = 0; // items found in the remove text
    std::int64_t written = 0; // items written to the new list
    std::optional<RunError> error;
};

// The title of the Remove tool's check boxes, and of its run-time error box.
inline constexpr const char* kRemoveCheckTitle = "Remove File";
inline constexpr const char* kRemoveErrorTitle = "Remove";

// The checks before a run, in order: the address list, then the remove list, each present and an existing
// file; then the new list may not be either input. The first failure, or nothing when the run may start.
std::optional<CheckFailure> checkRemove(const RemoveParams& params, const FileLookup& exists);

// The run. Progress: readingRemoveList() as the remove list is read and indexed, with percent() from 0 to 100
// over that phase (reading it fills the first twentieth, indexing it the rest; for whole items reading fills nine
// tenths, the table the rest); readingAddressList() as the address
// list is read, and from then on percent() of the address list: on the first item read and whenever the written count
// has reached the next multiple of 500, before that item is handled. On failure the counts are those reached and the
// new list keeps what was written. Memory or a thread that cannot be had is a failure like any other: it names the
// remove list while that is read and indexed, the address list for an item too long to hold, and the new list after
// that. The stop is checked at each progress point and between batches.
RemoveResult runRemove(const RemoveParams& params, const RunContext& context = {});

// The matching rule: item occurs in text, bytes compared exactly. The plain search, kept as the reference.
bool occursIn(std::string_view text, std::string_view item);

} // namespace quillmark::core
