// SPDX-License-Identifier: MIT
// The fast path of the plain address against the full check: an address it accepts passes the full check and
// splits at its first "@"; over plain bytes (ASCII atext, dots and "@") it accepts exactly what the full check
// accepts; and the domain of an address it accepts is the full check's domain.
#include "FuzzSupport.h"

#include "core/address.h"

#include <string_view>

using namespace quillmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    const std::size_t at = core::plainAddressAt(address);
    const bool valid = core::isValidAddress(address);
    if (at != std::string_view::npos) {
        fuzz::require(valid, "an address of the fast path passes the full check");
        fuzz::require(at == address.find('@'), "the fast path splits at the first @");
        fuzz::require(core::addressDomain(address) == address.substr(at + 1), "the same domain as the full check");
    }
    const bool plainBytes = address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                      "!#$%&'*+-/=?^_`{|}~.@")
        == std::string_view::npos;
    if (plainBytes)
        fuzz::require(
            valid == (at != std::string_view::npos), "over plain bytes the fast path decides as the full check");
    return 0;
}
