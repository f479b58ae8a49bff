// SPDX-License-Identifier: MIT
#include "core/address.h"
#include "core/mailto.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quillmark::core;

namespace {

using List = std::vector<std::string>;

// Runs parseAddressList over text into a fresh list and returns what it appended.
List parsed(std::string_view text)
{
    List out;
    parseAddressList(text, out);
    return out;
}

// Each text must give exactly its addr-specs in order. Display names, comments, group names,
// routes and folding blanks are dropped, and blanks and comments around "@" and dots are removed
// from what is kept.
TEST(AddressParser, AddrSpecsOfEveryMailbox)
{
    struct Row
    {
        const char* text;
        List expected;
    } table[] = {
        // The examples of the message format's appendix.
        { "\"Joe Q. Public\" <john.q.public@example.com>", { "john.q.public@example.com" } },
        { "Mary Smith <mary@x.test>, jdoe@example.org, Who? <one@y.test>",
            { "mary@x.test", "jdoe@example.org", "one@y.test" } },
        { "<boss@nil.test>, \"Giant; \\\"Big\\\" Box\" <sysservices@example.net>",
            { "boss@nil.test", "sysservices@example.net" } },
        { "A Group:Ed Jones <c@a.test>,joe@where.test,John <jdoe@one.test>;",
            { "c@a.test", "joe@where.test", "jdoe@one.test" } },
        { "Undisclosed recipients:;", {} },
        { "Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>", { "pete@silly.test" } },
        { "A Group(Some people)\r\n     :Chris Jones <c@(Chris's host.)public.example>,\r\n         "
          "joe@example.org,\r\n"
          "  John <jdoe@one.test> (my dear friend); (the end of the group)",
            { "c@public.example", "joe@example.org", "jdoe@one.test" } },
        { "(Empty list)(start)Hidden recipients  :(nobody(that I know))  ;", {} },
        // Obsolete forms: dots in an unquoted name, routes, blanks and comments about "@" and dots.
        { "Joe Q. Public <john.q.public@example.com>", { "john.q.public@example.com" } },
        { "Mary Smith <@node.test:mary@example.net>, , jdoe@test  . example",
            { "mary@example.net", "jdoe@test.example" } },
        { "<@a.example,,@b.example:x@c.example>", { "x@c.example" } },
        { "John Doe <jdoe@machine(comment).  example>", { "jdoe@machine.example" } },
        { "john . doe @ example . com", { "john.doe@example.com" } },
        // Real mail.
        { "\"Tim Chapman\" <timc@2ubh.com>", { "timc@2ubh.com" } },
        { "\"Quinn, Dell\" <dq@example.org>, b@example.org", { "dq@example.org", "b@example.org" } },
        { "Quinn, Dell <dq@example.org>", { "dq@example.org" } },
        { "=?UTF-8?Q?J=C3=B6rg,_M=C3=BCller?= <joerg@example.de>", { "joerg@example.de" } },
        { "john.doe@example.com (John Doe)", { "john.doe@example.com" } },
        { "A <a@example.org> B <b@example.org>", { "a@example.org", "b@example.org" } },
        { "\"anna@example.com\"", { "anna@example.com" } },
        { "\"anna@example.com\" <anna.berg@example.com>", { "anna.berg@example.com" } },
        { "team: a@x.example, b@y.example", { "a@x.example", "b@y.example" } },
        // Changelogs and copyright files: brackets around names, an address before a colon, a ">" or "(" missing.
        { "  [ Bryce Harrington <bryce@example.com> ]", { "bryce@example.com" } },
        { "[a@x.example, Jim Jagielski]", { "a@x.example" } },
        { "jidanni@example.org (4):", { "jidanni@example.org" } },
        { "*Nils Larsch <larsch@example.de, Bodo Moeller*", { "larsch@example.de" } },
        { "andriy@example.com), use gcc", { "andriy@example.com" } },
        { "a@ [192.0.2.1]", { "a@[192.0.2.1]" } },
        { "<a@x.example, b@y.example>", { "a@x.example", "b@y.example" } },
        { "> >ano@x.example, >> quoted@y.example, => z@x.example", { "ano@x.example", "quoted@y.example" } },
        // Quoted local parts and literals stay as written.
        { "\"john doe\"@example.com", { "\"john doe\"@example.com" } },
        { "<\"a\\\"b\"@example.com>", { "\"a\\\"b\"@example.com" } },
        { "user@[IPv6:2001:db8::1]", { "user@[IPv6:2001:db8::1]" } },
        // What is no addr-spec gives nothing.
        { "Contact john@example.com", {} },
        { "john at example dot com, john(at)example.com", {} },
        { "a@b@example.com", {} },
        { "@example.com, john@", {} },
        { "<http://www.example.com/>", {} },
        { "<= 13.2.0-3), libfoo (>", {} },
        { "\"unclosed", {} },
        { "", {} },
    };
    // The row's text goes with any failure, so the failing row can be found in the table.
    for (const auto& row : table)
        EXPECT_EQ(parsed(row.text), row.expected) << row.text;
}

// The limits are checked on both sides: a 64-byte local part passes and 65 fails, a 63-byte label
// passes and 64 fails, and the 254-byte address passes while one more byte fails.
TEST(AddressCheck, LocalPartDomainAndLengths)
{
    const std::string local64(64, 'a');
    const std::string label63(63, 'b');
    // 254 bytes: "a@" and four labels of 63 bytes with their dots.
    const std::string longest = "a@" + label63 + "." + label63 + "." + label63 + "." + std::string(60, 'c');
    struct Row
    {
        std::string address;
        bool valid;
    } table[] = {
        { "simple@example.com", true },
        { "very.common@example.com", true },
        { "user.name+tag+sorting@example.com", true },
        { "name/surname!x#$%&'*=?^_`{|}~-@example.com", true },
        { "admin@mailserver1", true },
        { "user-@sub-domain.example.org", true },
        { "\"john..doe\"@example.org", true },
        { "\" \"@example.org", true },
        { "\"very.(),:;<>[]\\\".VERY.\\\"very@\\\\ \\\"very\\\".unusual\"@strange.example.com", true },
        { "postmaster@[123.123.123.123]", true },
        { "postmaster@[IPv6:2001:0db8:85a3:0000:0000:ac1f:8001:1234]", true },
        { "postmaster@[IPv6:2001:db8::8001:1234]", true },
        { "postmaster@[IPv6:::ffff:192.0.2.1]", true },
        { "postmaster@[IPv6:1:2:3:4:5:6:192.0.2.1]", true },
        { "postmaster@[x400:c=gb;a=x]", true },
        { "j\xC3\xB6rg@m\xC3\xBCnchen.example", true },
        { local64 + "@example.com", true },
        { "a@" + label63 + ".example", true },
        { longest, true },

        { "", false },
        { "abc.example.com", false },
        { "a@b@c.example.com", false },
        { "a\"b(c)d,e:f;g<h>i[j\\k]l@example.com", false },
        { "just\"not\"right@example.com", false },
        { "this is\"not\\allowed@example.com", false },
        { "\"quoted\".part@example.com", false },
        { "john..doe@example.com", false },
        { ".john@example.com", false },
        { "john.@example.com", false },
        { "@example.com", false },
        { "john@", false },
        { "john@example..com", false },
        { "john@.example.com", false },
        { "john@example.com.", false },
        { "john@-example.com", false },
        { "john@example-.com", false },
        { "john@exa_mple.com", false },
        { "john@exa mple.com", false },
        { "timc@2ubh.com]on", false },
        { "\"unclosed@example.com", false },
        { "\"a\"b@example.com", false },
        { "j\xF6rg@example.com", false }, // Latin-1, not UTF-8
        { "jorg@m\xC3\xBC\xC3nchen.example", false }, // a cut UTF-8 sequence
        { "a@[300.1.1.1]", false },
        { "a@[1.2.3]", false },
        { "a@[IPv6:1::2::3]", false },
        { "a@[IPv6:1:2:3:4:5:6:7]", false },
        { "a@[IPv6:1:2:3:4:5:6:7::]", false }, // "::" stands for at least two groups
        { "a@[IPv6:1:2:3:4:5::192.0.2.1]", false },
        { "a@[IPv6:1:2:3:4:5:6:7:8:9]", false },
        { "a@[IPv6:12345::1]", false },
        { "a@[x400:]", false },
        { "a@[example.com", false },
        { local64 + "a@example.com", false },
        { "a@" + label63 + "b.example", false },
        { longest + "c", false },
    };
    // isValidAddress takes the whole text. Nothing is trimmed or parsed out of it first, as the
    // row with trailing text after "]" shows.
    for (const auto& row : table)
        EXPECT_EQ(isValidAddress(row.address), row.valid) << row.address;
}

// The fast path of the plain address beside the full check: what it accepts the full check accepts, with the same
// "@"; and over plain bytes (ASCII atext, dots and "@", nothing quoted, bracketed or beyond ASCII) it decides
// exactly as the full check, so every plain address takes it.
constexpr std::size_t kNone = std::string_view::npos;

// An empty text when the fast path and the full check agree on address, else what went wrong.
std::string fastPathDisagreement(const std::string& address)
{
    // plainAddressAt gives the offset of the "@" when the fast path accepts, else kNone.
    const std::size_t at = plainAddressAt(address);
    const bool valid = isValidAddress(address);
    // True when every byte is ASCII atext, a dot or "@". An empty address also counts as plain
    // bytes.
    const bool plainBytes = address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                      "!#$%&'*+-/=?^_`{|}~.@")
        == std::string::npos;
    // Accepting anything the full check refuses is always a disagreement.
    if (at != kNone && !valid)
        return "the fast path accepts an invalid address: " + address;
    // An accepted address must split at its first "@"; a plain valid address has only one.
    if (at != kNone && at != address.find('@'))
        return "the fast path gives another \"@\": " + address;
    // Only over plain bytes must the fast path accept every valid address. Elsewhere kNone is
    // allowed, since the full check decides.
    if (plainBytes && at == kNone && valid)
        return "a plain address missed by the fast path: " + address;
    return {};
}

// Each row gives the expected "@" offset or kNone. For example, "Very.Common+tag" is 15 bytes, so
// its "@" is at 15. Every row must also pass the agreement check.
TEST(AddressFastPath, AcceptsPlainAddressesOnlyAndAgreesWithTheFullCheck)
{
    const std::string local64(64, 'a');
    const std::string label63(63, 'b');
    const std::string longest = "a@" + label63 + "." + label63 + "." + label63 + "." + std::string(60, 'c');
    struct Row
    {
        std::string address;
        std::size_t at; // kNone: left to the full check
    } table[] = {
        { "simple@example.com", 6 },
        { "Very.Common+tag@Sub-Domain.Example.ORG", 15 },
        { "name/surname!x#$%&'*=?^_`{|}~-@example.com", 30 },
        { "a@b", 1 },
        { "0@1.2", 1 },
        { local64 + "@example.com", 64 },
        { "a@" + label63 + ".example", 1 },
        { longest, 1 },
        // Valid, but no plain address: the full check decides.
        { "\"john..doe\"@example.org", kNone },
        { "\"a@b\"@example.org", kNone },
        { "postmaster@[123.123.123.123]", kNone },
        { "j\xC3\xB6rg@m\xC3\xBCnchen.example", kNone },
        // Invalid at each limit and rule of the fast path.
        { "", kNone },
        { "plain", kNone },
        { "@example.com", kNone },
        { "a@", kNone },
        { ".a@example.com", kNone },
        { "a.@example.com", kNone },
        { "a..b@example.com", kNone },
        { "a@b@example.com", kNone },
        { "a@.example.com", kNone },
        { "a@example.com.", kNone },
        { "a@example..com", kNone },
        { "a@-example.com", kNone },
        { "a@example-.com", kNone },
        { "a@x.-y", kNone },
        { "a@x-.y", kNone },
        { "a@exa_mple.com", kNone },
        { "a@exa+mple.com", kNone },
        { "a b@example.com", kNone },
        { "a@example.com ", kNone },
        { "a\x80@example.com", kNone },
        { local64 + "a@example.com", kNone },
        { "a@" + label63 + "b.example", kNone },
        { longest + "c", kNone },
    };
    for (const auto& row : table) {
        EXPECT_EQ(plainAddressAt(row.address), row.at) << row.address;
        EXPECT_EQ(fastPathDisagreement(row.address), "");
    }
}

TEST(AddressFastPath, AgreesWithTheFullCheckOnRandomAddresses)
{
    // Pieces that make addresses near every rule and limit: mostly plain bytes, now and then a quote, a bracket,
    // a blank or UTF-8, and runs about the longest local part and label.
    static const std::vector<std::string> pieces { "a", "Z", "0", "9", "-", "_", "+", "~", ".", ".", "@", "@", "..",
        "-.", ".-", "\"", "[", "]", "1.2.3.4", " ", "\xC3\xA9", "\x80", std::string(62, 'k'), std::string(63, 'k'),
        std::string(64, 'k'), std::string(65, 'k') };
    // Seed 5 makes the random addresses the same on every run.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 12);
    std::string failures;
    // Stops after 200000 addresses, or earlier once the failure text passes 1000 bytes, so that a
    // broken fast path gives a readable message.
    for (int i = 0; i < 200000 && failures.size() < 1000; ++i) {
        std::string address;
        for (int n = count(random); n > 0; --n)
            address += pieces[piece(random)];
        if (i % 2 == 0) {
            // Half of them shaped local@domain.label, so that many are valid.
            std::string domain;
            // count % 4 gives 0 to 3, so the domain gets one to four labels. Each label is a
            // random piece followed by "x", so a piece such as "-" or "." lands at a label's
            // start.
            for (int n = count(random) % 4; n >= 0; --n)
                domain += pieces[piece(random)] + "x.";
            address = address + "@" + domain + "com";
        }
        if (std::string disagreement = fastPathDisagreement(address); !disagreement.empty())
            failures += disagreement + "\n";
    }
    EXPECT_EQ(failures, "");
}

// The function appends after what the list already holds and keeps only valid addr-specs. "Name"
// has none, and the local part "b..c" fails the check.
TEST(AddressCheck, ValidAddressesKeptInOrder)
{
    List out { "earlier@example.org" };
    appendValidAddresses("a@example.org, Name, \"b c\" <b..c@example.org>, <d@example.org>", out);
    EXPECT_EQ(out, (List { "earlier@example.org", "a@example.org", "d@example.org" }));
}

// decodeCharacterReference returns how many bytes it read and appends the UTF-8 bytes of the
// reference. It returns 0 and appends nothing when the text is no reference it knows. Code 1 is
// read (4 bytes) but appends nothing. Zero, surrogates and numbers too large all give the
// replacement character.
TEST(MailtoLink, CharacterReferences)
{
    struct Row
    {
        const char* text;
        std::string decoded;
        std::size_t read;
    } table[] = {
        { "&#64;x", "@", 5 },
        { "&#x40;", "@", 6 },
        { "&#X4A;", "J", 6 },
        { "&#64x", "@", 4 }, // a number's ";" may be missing
        { "&amp;", "&", 5 },
        { "&commat;", "@", 8 },
        { "&period;", ".", 8 },
        { "&eacute;", "\xC3\xA9", 8 },
        { "&ampx", "&", 4 }, // an older name without ";"
        { "&#128;", "\xE2\x82\xAC", 6 }, // as windows-1252 reads it
        { "&#0;", "\xEF\xBF\xBD", 4 },
        { "&#xD800;", "\xEF\xBF\xBD", 8 },
        { "&#99999999999;", "\xEF\xBF\xBD", 14 },
        { "&#1;", "", 4 },
        { "&commatx", "", 0 }, // a newer name needs its ";"
        { "&nosuch;", "", 0 },
        { "&#;", "", 0 },
        { "&", "", 0 },
    };
    // The returned count lets a caller step past the reference. For "&#64;x", it reads 5 and
    // leaves "x" unread.
    for (const auto& row : table) {
        std::string out;
        EXPECT_EQ(decodeCharacterReference(row.text, out), row.read) << row.text;
        EXPECT_EQ(out, row.decoded) << row.text;
    }
}

// Each text starts with an opener before "mailto:". The URL stops at the matching closer, or at a
// blank, a tag or an escaped quote or bracket. An apostrophe ends it only when the opener was an
// apostrophe. Character references in the URL are decoded: "&#37;&#52;&#48;" becomes "%40", which
// mailtoRecipients then percent-decodes to "@". Recipients are the comma-separated parts before
// "?": empty parts are dropped and a bad escape such as "%zz" is kept as written.
TEST(MailtoLink, UrlEndsAndRecipients)
{
    struct Row
    {
        const char* text; // "mailto:" is at 1, after the opener
        std::string url;
        List recipients;
    } table[] = {
        { "\"mailto:a@x.example\">", "a@x.example", { "a@x.example" } },
        { "'mailto:o'brien@x.example'", "o", { "o" } },
        { "'mailto:o&apos;brien@x.example'", "o'brien@x.example", { "o'brien@x.example" } },
        { "\"mailto:o'brien@x.example\"", "o'brien@x.example", { "o'brien@x.example" } },
        { "[mailto:x@y.example]On Behalf Of z@w.example", "x@y.example", { "x@y.example" } },
        { "(mailto:x@y.example)", "x@y.example", { "x@y.example" } },
        { " mailto:a@[192.0.2.1]> ", "a@[192.0.2.1]", { "a@[192.0.2.1]" } },
        { " mailto:a@x.example b@y.example", "a@x.example", { "a@x.example" } },
        { " mailto:a@x.example<br>", "a@x.example", { "a@x.example" } },
        { " mailto:a@x.example&quot;&gt;", "a@x.example", { "a@x.example" } },
        { " mailto:barry&#37;&#52;&#48;debian&#46;org", "barry%40debian.org", { "barry@debian.org" } },
        { " mailto:a@x.example,B%40y.example?cc=c@z.example", "a@x.example,B%40y.example?cc=c@z.example",
            { "a@x.example", "B@y.example" } },
        { " mailto:%22A%20B%22%20%3Ca@x.example%3E,,%zz", "%22A%20B%22%20%3Ca@x.example%3E,,%zz",
            { "\"A B\" <a@x.example>", "%zz" } },
        { " mailto:?subject=hi", "?subject=hi", {} },
        { " mailto:", "", {} },
    };
    for (const auto& row : table) {
        const std::string_view text = row.text;
        std::string url;
        // 8 is the opener's byte plus the seven bytes of "mailto:", and text[0] tells
        // readMailtoUrl which opener to match.
        const std::size_t end = readMailtoUrl(text, 8, text[0], url);
        EXPECT_EQ(url, row.url) << row.text;
        EXPECT_LE(end, text.size()) << row.text;
        List recipients;
        mailtoRecipients(url, recipients);
        // The recipients come from the decoded URL, not from the raw text, so they depend on where
        // readMailtoUrl stopped.
        EXPECT_EQ(recipients, row.recipients) << row.text;
    }
}

} // namespace
