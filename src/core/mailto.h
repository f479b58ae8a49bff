// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// Decodes the character reference that starts at text[0] ("&"): "&#64;", "&#x40;" (the ";" may be missing),
// and the named references of the characters of ASCII and Latin-1 ("&amp;", "&commat;", "&eacute;"; the
// older ones also without their ";"), as HTML reads them. Appends the character in UTF-8 to out and returns the
// number of bytes read; returns 0 and appends nothing when text starts with no reference.
std::size_t decodeCharacterReference(std::string_view text, std::string& out);

// A mailto link in a page. url receives the link's text after "mailto:", which starts at text[start], with its
// character references decoded, up to the end of the URL: a double quote, ">", "<", a blank or the end of the
// text; also ")", "]" outside a bracketed domain, and "'" when the link stands in single quotes (the byte
// before "mailto:", opener, is one). Returns the offset in text where the link ended.
std::size_t readMailtoUrl(std::string_view text, std::size_t start, char opener, std::string& url);

// The recipients of a mailto URL (the text after "mailto:"): the part before "?", cut at each comma, each piece
// with its percent escapes decoded. Appends them to out.
void mailtoRecipients(std::string_view url, std::vector<std::string>& out);

} // namespace quillmark::core
