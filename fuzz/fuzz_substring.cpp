// SPDX-License-Identifier: MIT
// The fast substring search must answer exactly as the plain search for every item against every text, with the
// suffix array in either form (the wide one is what lines of 2 GiB and more get), and with the text in one piece or
// cut into several.
#include "FuzzSupport.h"

#include "core/remove.h"
#include "core/substring_index.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string text = provider.ConsumeRandomLengthString(4096);
    const core::SubstringIndex index(text);
    const core::SubstringIndex wide(text, core::SubstringIndex::Entries::Wide);
    // Cut at line ends into up to three pieces sorted on three threads.
    const core::SubstringIndex pieces(text, core::SubstringIndex::Entries::Fitting, {}, 3);
    fuzz::require(wide.wide() == (text.size() >= 2), "the wide form asked for is the one built");
    while (provider.remaining_bytes() > 0) {
        std::string item;
        if (!text.empty() && provider.ConsumeBool()) {
            // A piece of the text, perhaps with one byte changed, hits the interesting cases far more often.
            const auto start = provider.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
            const auto length = provider.ConsumeIntegralInRange<std::size_t>(0, 40);
            item = text.substr(start, length);
            if (!item.empty() && provider.ConsumeBool())
                item[provider.ConsumeIntegralInRange<std::size_t>(0, item.size() - 1)]
                    = provider.ConsumeIntegral<char>();
        } else {
            item = provider.ConsumeRandomLengthString(40);
        }
        const bool occurs = core::occursIn(text, item);
        fuzz::require(index.contains(item) == occurs, "fast and plain search agree");
        fuzz::require(wide.contains(item) == occurs, "fast search with the wide suffix array and plain search agree");
        fuzz::require(pieces.contains(item) == occurs, "fast search in pieces and plain search agree");
    }
    return 0;
}
