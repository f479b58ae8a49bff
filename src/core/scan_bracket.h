// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/progress.h"
#include "core/scan_common.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark::core {

// The bracket scan: every piece of a line from a "<" to the next ">", brackets included, one per line.

// The Start checks (see checkScan): input, output box, output not the input.
std::optional<CheckFailure> checkBracketScan(const ScanParams& params, const FileLookup& exists);

// The run. Progress: at most one percent() per line read, when the read position has reached step * 500 (step
// counting the updates made, from 0), so the first line always updates. On failure the count is the one reached
// and the output keeps what was written.
//
// Addresses only, each piece (an unclosed one too) is read as an address list, "<" and ">" included, and every
// address in it that passes isValidAddress is written without its brackets; the count is the addresses written.
ScanResult runBracketScan(const ScanParams& params, const RunContext& context = {});

} // namespace quillmark::core
