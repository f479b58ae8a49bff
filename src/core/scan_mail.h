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

// The mail-folder header scan: the value after the colon of every From header line and, when asked, of every
// Reply-To header line, written one per line exactly as it stands (display name and brackets included).
// Addresses only: the addresses those headers hold, one per line (see runMailScan).

// The Start checks (see checkScan): input, output box, output not the input.
std::optional<CheckFailure> checkMailScan(const ScanParams& params, const FileLookup& exists);

// The run. The folder is read in items as ItemReader reads them (items never run across a line end); an item is a
// header line when it starts with "FROM:" or "REPLY-TO:", letters in any case; a line cut by item reading at a
// comma only counts with its first piece. Only the lines where such a name stands are read item by item: every
// other line is passed over unread, which gives the same finds. Progress: filesOpened() once both files are open,
// then percent() after the items as ThousandthPercent reports them (on a file shorter than 2000 bytes, after every
// item). On failure the count is the one reached and the output keeps what was written.
//
// Addresses only, the folder is read line by line as messages. A message starts at a separator line (one that
// starts with "From ") and at the start of the file, so a file without separators is one message. Its header
// block runs to the first empty line; a line that starts with a blank continues the header before it, and a
// line that is no header at all ends the block. Lines after the block are never read as headers. Every From
// header (when takeFrom) and Reply-To header (when takeReplyTo), names in any case, is read as an address list
// (parseAddressList) and each address that passes isValidAddress is written as it stands. Progress: filesOpened()
// once both files are open, then percent() as ThousandthPercent reports it.
ScanResult runMailScan(const ScanParams& params, const RunContext& context = {});

// The final caption: the count as plain digits.
std::string mailScanCaption(std::int64_t count);

} // namespace quillmark::core
