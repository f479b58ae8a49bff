// Every retrieve scan and the address count on the same text, each against a model written the slow way over
// the model's items or lines: exact output bytes and counts, sane progress, the input unchanged.
#include "FuzzSupport.h"

#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

using namespace quillmark;

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return result;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return result;
}

std::string spacesTrimmed(std::string text)
{
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

struct Expected
{
    std::string bytes;
    std::int64_t count = 0;
    void add(const std::string& line, bool counted = true)
    {
        bytes += line + "\r\n";
        count += counted ? 1 : 0;
    }
};

Expected mailModel(std::string_view text, bool takeFrom, bool takeReplyTo)
{
    Expected expected;
    for (const auto& item : fuzz::modelItems(text)) {
        const std::string head = upper(item.text);
        if (takeReplyTo && head.rfind("REPLY-TO:", 0) == 0)
            expected.add(item.text.substr(9));
        else if (takeFrom && head.rfind("FROM:", 0) == 0)
            expected.add(item.text.substr(5));
    }
    return expected;
}

Expected bracketModel(std::string_view text)
{
    Expected expected;
    for (const auto& line : fuzz::modelLines(text)) {
        bool inside = false;
        std::string piece;
        for (const char c : line.text) {
            if (!inside && c == '<') {
                inside = true;
                piece = "<";
            } else if (inside) {
                piece += c;
                if (c == '>') {
                    expected.add(piece);
                    inside = false;
                }
            }
        }
        if (inside)
            expected.add(piece, false);
    }
    return expected;
}

Expected commaModel(std::string_view text)
{
    Expected expected;
    for (const auto& line : fuzz::modelLines(text)) {
        std::string token;
        for (const char c : line.text) {
            if (c == ',') {
                expected.add(spacesTrimmed(token));
                token.clear();
            } else {
                token += c;
            }
        }
        if (!spacesTrimmed(token).empty())
            expected.add(spacesTrimmed(token));
    }
    return expected;
}

Expected htmlModel(std::string_view text)
{
    Expected expected;
    for (const auto& item : fuzz::modelItems(text)) {
        std::string rest = item.text;
        for (;;) {
            const std::size_t link = upper(rest).find("MAILTO:");
            if (link == std::string::npos)
                break;
            rest.erase(0, link + 7);
            std::string address = rest;
            const std::size_t close = rest.find('>');
            if (close != std::string::npos) {
                address = rest.substr(0, close);
                rest.erase(0, close + 1);
            }
            address = address.substr(0, address.find('"'));
            expected.add(lower(spacesTrimmed(address)));
        }
    }
    return expected;
}

void requireOutput(const fuzz::MemoryFile& output, const Expected& expected, std::int64_t count, const char* scan)
{
    if (output.content() != expected.bytes || count != expected.count) {
        std::fprintf(stderr, "%s scan: ", scan);
        fuzz::require(false, "output bytes and count as the model's");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::size_t bufferSize = provider.ConsumeIntegralInRange<std::size_t>(1, 9);
    const bool takeFrom = provider.ConsumeBool();
    const bool takeReplyTo = provider.ConsumeBool();
    const std::string text = provider.ConsumeRemainingBytesAsString();
    const fuzz::MemoryFile input(text);

    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runMailScan({ input.path(), output.path(), takeFrom, takeReplyTo, bufferSize }, progress);
        fuzz::require(!result.error, "mail scan runs");
        requireOutput(output, mailModel(text, takeFrom, takeReplyTo), result.count, "mail");
    }
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runBracketScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "bracket scan runs");
        requireOutput(output, bracketModel(text), result.count, "bracket");
    }
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runCommaScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "comma scan runs");
        requireOutput(output, commaModel(text), result.count, "comma");
    }
    {
        fuzz::MemoryFile output;
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runHtmlScan({ input.path(), output.path(), bufferSize }, progress);
        fuzz::require(!result.error, "HTML scan runs");
        requireOutput(output, htmlModel(text), result.count, "HTML");
    }
    {
        fuzz::CheckedProgress progress(text.size());
        const auto result = core::runAddressCount({ input.path(), bufferSize }, progress);
        fuzz::require(!result.error, "address count runs");
        fuzz::require(result.count == static_cast<std::int64_t>(fuzz::modelItems(text).size()), "address count");
    }
    fuzz::require(input.content() == text, "input unchanged");
    return 0;
}
