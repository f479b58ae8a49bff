// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/progress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// List statistics: one pass of item reading (ItemReader) over one or more lists, in order.
//  - Every item counts in items. An item with no text is an empty item; any other item is a valid address when
//    it passes isValidAddress and an invalid item when it does not: items = empty + valid + invalid.
//  - Distinct addresses are the valid addresses told apart without ASCII case; duplicates = valid - distinct.
//    Each distinct address is held as a 64-bit hash of its lower-cased text (of its local part and its domain,
//    each hashed once), not as text, so memory grows by 8 bytes a slot of open tables at most 80 per cent full:
//    10 to 20 bytes per distinct address. The tables are sixteen shards that each double alone, so growth adds a
//    sixteenth for a moment, not the whole. When the items are written out, a thread of its own fills them while
//    the items are read in order; when only the figures are asked for, two threads each take blocks of the lists
//    (cut after a line end, so that each starts an item) and read, check, hash and tally them, each shard of the
//    set taking their hashes in batches under a lock of its own and each thread keeping domains of its own. Two
//    different addresses that share a hash count as one: among n distinct addresses the odds that any two do are
//    about n * n / 2^65, 1 in 3,700 at 100 million, 1 in 370,000 at 10 million.
//  - The check is isValidAddress, with plainAddressAt as its fast path for the common plain address.
//  - The domains are those of the valid addresses (addressDomain), ASCII lower-cased, with the number of valid
//    addresses (duplicates included) at each.
struct StatisticsParams
{
    std::vector<std::string> inputs = {}; // the lists, read in order; the same file may come twice
    std::string reportPath = {}; // the report; none when empty
    std::string validPath = {}; // the valid addresses as they stood, one a line; none when empty
    std::string invalidPath = {}; // the invalid items as they stood, one a line; none when empty
    std::size_t readBufferSize = kReadBufferSize; // also the size of a block read on two threads
};

struct DomainCount
{
    std::string domain; // lower case
    std::int64_t count = 0;
    bool operator==(const DomainCount&) const = default;
};

struct StatisticsResult
{
    std::int64_t items = 0;
    std::int64_t emptyItems = 0;
    std::int64_t validAddresses = 0;
    std::int64_t invalidItems = 0;
    std::int64_t distinctAddresses = 0;
    // Every domain, by count descending and then by name (bytewise).
    std::vector<DomainCount> domains;
    std::optional<RunError> error;

    std::int64_t duplicates() const { return validAddresses - distinctAddresses; }
};

// The titles of the window's boxes: the checks, and a run-time error.
inline constexpr const char* kStatisticsTitle = "List Statistics";
inline constexpr const char* kStatisticsErrorTitle = "List Statistics";

// The checks before a run, in order: the list has an entry; each entry is an existing file (first failure in
// list order); each output asked for is none of the inputs; no two outputs asked for are the same path.
std::optional<CheckFailure> checkStatistics(const StatisticsParams& params, const FileLookup& exists);

// The run. Opens the outputs asked for, then reads each input in turn. Progress: count() of the items every
// 4,096 items (without item outputs: after each block this thread counts, readBufferSize bytes or more), and
// percent() of the bytes read against the inputs' sizes taken at the start, at the same points; the stop is
// checked there. Each output is written through OutputFile with CR LF line ends and put in
// place only when the whole run succeeds. On failure the domains are empty and the counts are not to be relied on:
// the in-order path leaves those reached, the block path none.
StatisticsResult runStatistics(const StatisticsParams& params, const RunContext& context = {});

// A domain's share of the valid addresses in per cent with two decimals, rounded half up ("41.67"); "0.00" when
// there are no valid addresses. Locale-independent.
std::string shareText(std::int64_t count, std::int64_t validAddresses);

// The report's text, every line ending in CR LF:
//   Items<TAB>n, Empty items<TAB>n, Valid addresses<TAB>n, Invalid items<TAB>n, Distinct addresses<TAB>n,
//   Duplicates<TAB>n, Domains<TAB>n; an empty line; the heading Count<TAB>Share<TAB>Domain; one line per domain:
//   count<TAB>share%<TAB>domain, in the result's order.
// The command line prints the same blocks, with the domains cut to its top N.
std::string statisticsSummaryText(const StatisticsResult& result, std::string_view lineEnd);
std::string domainLineText(const DomainCount& domain, std::int64_t validAddresses, std::string_view lineEnd);
inline constexpr const char* kDomainHeading = "Count\tShare\tDomain";

} // namespace quillmark::core
