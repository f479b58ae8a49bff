// SPDX-License-Identifier: MIT
#pragma once

#include "core/scan_common.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark::core {

// The operations of the Retrieve tool, in the order of its options.
enum class ScanKind { mail, html, bracket, comma, count };

// The Start checks of the operation (checkMailScan ... checkAddressCount).
std::optional<CheckFailure> checkScan(ScanKind kind, const ScanParams& params, const FileLookup& exists);

// The run of the operation (runMailScan ... runAddressCount).
ScanResult runScan(ScanKind kind, const ScanParams& params, const RunContext& context = {});

// The caption of the count a run ended with: mailScanCaption, addressesCaption or addressCountCaption.
std::string scanCaption(ScanKind kind, std::int64_t count);

} // namespace quillmark::core
