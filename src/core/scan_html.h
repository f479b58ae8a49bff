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

// The HTML mailto scan: the text after every "MAILTO:" (letters in any case) up to the next ">" or double quote,
// without the spaces at its ends and in lower case, one per line.

// The Start checks (see checkScan): input, output box, output not the input.
std::optional<CheckFailure> checkHtmlScan(const ScanParams& params, const FileLookup& exists);

// The run. Item reading cuts a link at a comma. An address with no ">" after it runs to the end of its item,
// and a further "MAILTO:" in that rest gives one more address. Progress: percent() after every item read. On
// failure the count is the one reached and the output keeps what was written.
//
// Addresses only, the page is read line by line, and each "MAILTO:" (letters in any case) is read up to the end
// of its URL (readMailtoUrl) with its character references decoded; the part after "?" is dropped, each
// recipient between commas is percent-decoded and read as an address list, and every address that passes
// isValidAddress is written in lower case (ASCII letters only). The count is the addresses written. Progress:
// percent() as ThousandthPercent reports it.
ScanResult runHtmlScan(const ScanParams& params, const RunContext& context = {});

} // namespace quillmark::core
