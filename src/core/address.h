// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// The limits of an address, in bytes.
inline constexpr std::size_t kMaxLocalPart = 64;
inline constexpr std::size_t kMaxDomain = 255;
inline constexpr std::size_t kMaxAddress = 254;
inline constexpr std::size_t kMaxDomainLabel = 63;

// Reads text as an address list, the value of a From, Reply-To or To header, and appends the addr-spec
// (local part "@" domain) of every mailbox in it to out, in order. The forms read:
//  - a bare addr-spec, `anna@example.com`, and a name with an angle address, `Anna Berg <anna@example.com>`;
//  - display names as atoms or quoted strings, with commas and escapes inside the quotes;
//  - comments in parentheses, nested and with escapes, anywhere blanks may stand;
//  - groups, `team: a@x, b@y;`, the group's name dropped (a missing ";" is forgiven);
//  - the obsolete forms of old mail: route addresses `<@relay.net,@hub.org:anna@example.com>`, blanks and
//    comments around "@" and the dots, and an angle address without a comma before the next mailbox;
//  - a mailbox that is nothing but a quoted string holding an addr-spec, `"anna@example.com"`, is read from
//    inside its quotes;
//  - the slips of changelogs and copyright files: square brackets that start no domain literal, and a ")" or
//    ">" that closes nothing, read as blanks (`[ Anna <anna@example.com> ]`); an addr-spec before a colon is read
//    (`anna@example.com (3):`); an angle address whose ">" is missing ends at a comma.
// Blanks, line breaks and comments are dropped from the addr-spec; a quoted local part keeps its quotes and
// escapes as written, and a domain literal its brackets. A mailbox whose pieces do not make an addr-spec (words
// not joined by dots, no "@", a second "@") gives nothing. Whether an addr-spec is a usable address is
// isValidAddress's decision, not the parser's.
void parseAddressList(std::string_view text, std::vector<std::string>& out);

// The syntax check of an address (an addr-spec with nothing around it):
//  - the local part is a dot-atom (atext of RFC 5322, and UTF-8 beyond ASCII) or a quoted string, 1 to 64
//    bytes;
//  - the domain is dot-separated labels of letters, digits and hyphens (no hyphen at a label's ends, at most 63
//    bytes each), where a label may also hold UTF-8 beyond ASCII for an internationalised name; or an address
//    literal in brackets: an IPv4 address, "IPv6:" and an IPv6 address, or a tag, ":" and printable text; at
//    most 255 bytes;
//  - the whole address is at most 254 bytes.
bool isValidAddress(std::string_view address);

// The check of the common plain address, a fast path beside isValidAddress: ASCII only, a dot-atom local part, one
// "@" and a domain name of letters, digits and hyphens, within the limits above. Returns the position of the "@"
// when the address is such a one (isValidAddress then accepts it too), and std::string_view::npos for anything
// else, which says nothing of the address: a caller asks isValidAddress then.
std::size_t plainAddressAt(std::string_view address);

// The domain of an address that passes isValidAddress: what follows the "@" that ends the local part (a quoted
// local part may hold "@" itself, a domain literal too).
std::string_view addressDomain(std::string_view validAddress);

// parseAddressList, keeping only the addresses that pass isValidAddress. Appends to out.
void appendValidAddresses(std::string_view text, std::vector<std::string>& out);

// appendValidAddresses for many texts: a reader keeps its working memory from one text to the next, so a scan
// that reads millions of headers or lines allocates nothing for most of them.
class AddressReader
{
public:
    AddressReader();
    ~AddressReader();
    AddressReader(const AddressReader&) = delete;
    AddressReader& operator=(const AddressReader&) = delete;

    // The addresses of text that pass isValidAddress, in order; the views are valid until the next call.
    const std::vector<std::string_view>& validAddresses(std::string_view text);

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
};

} // namespace quillmark::core
