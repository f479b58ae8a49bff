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

// The comma-separated scan: every piece of a line that a comma ends, and the rest of the line after its last
// comma (the whole line when it holds none), each without the spaces at its ends, one per line.

// The Start checks (see checkScan): input, output box, output not the input.
std::optional<CheckFailure> checkCommaScan(const ScanParams& params, const FileLookup& exists);

// The run. A piece that a comma ends is written even when it is empty (an empty line); the rest of a line is
// written only when something other than spaces remains. Tabs and quotes stay in a token. Progress: percent()
// whenever the count reaches a multiple of 1000, with the read position taken after the token's line was read.
// On failure the count is the one reached and the output keeps what was written.
//
// Addresses only, each line is read as an address list (so a comma inside quotes, a comment or angle brackets
// does not cut it), and every address that passes isValidAddress is written as it stands. The count and its
// progress are those of the addresses written.
ScanResult runCommaScan(const ScanParams& params, const RunContext& context = {});

} // namespace quillmark::core
