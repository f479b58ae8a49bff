// SPDX-License-Identifier: MIT
#include "core/scan_html.h"

#include "core/address.h"
#include "core/mailto.h"
#include "core/output.h"
#include "core/scan_common.h"

#include <string_view>
#include <vector>

namespace quillmark::core {

namespace {

constexpr std::string_view kMailto = "MAILTO:";

// The designed scan: the text after every "MAILTO:" up to a ">" or double quote, in lower case.
void scanHtmlLinks(
    const HtmlScanParams& params, InputFile& input, OutputFile& output, ProgressSink& progress, HtmlScanResult& result)
{
    const std::int64_t length = input.size();
    ItemReader reader(input, params.readBufferSize);
    std::string lowered;
    std::string_view item;
    while (reader.next(item)) {
        progress.percent(readPercent(reader.position(), length));
        for (std::size_t link = findNoCase(item, kMailto); link != std::string_view::npos;
             link = findNoCase(item, kMailto)) {
            item.remove_prefix(link + kMailto.size());
            std::string_view address = item;
            if (const std::size_t end = item.find('>'); end != std::string_view::npos) {
                address = item.substr(0, end);
                item.remove_prefix(end + 1);
            }
            // Without a ">" the item stays as it is, so a later "MAILTO:" in it is still found.
            if (const std::size_t quote = address.find('"'); quote != std::string_view::npos)
                address = address.substr(0, quote);
            address = trimSpaces(address);
            lowered.assign(address);
            for (char& c : lowered)
                c = asciiLower(c);
            output.writeLine(lowered);
            ++result.count;
        }
    }
}

// Addresses only: each link's recipients, decoded and checked.
void scanHtmlAddresses(
    const HtmlScanParams& params, InputFile& input, OutputFile& output, ProgressSink& progress, HtmlScanResult& result)
{
    ThousandthPercent percent(progress, input.size());
    LineReader reader(input, params.readBufferSize);
    AddressReader addresses;
    std::string url;
    std::vector<std::string> recipients;
    std::string lowered;
    std::string_view line;
    while (reader.next(line)) {
        percent.after(reader.position());
        std::size_t from = 0;
        for (std::size_t link = findNoCase(line.substr(from), kMailto); link != std::string_view::npos;
             link = findNoCase(line.substr(from), kMailto)) {
            link += from;
            const char opener = link > 0 ? line[link - 1] : '\0';
            from = readMailtoUrl(line, link + kMailto.size(), opener, url);
            recipients.clear();
            mailtoRecipients(url, recipients);
            for (const std::string& recipient : recipients) {
                for (const std::string_view address : addresses.validAddresses(recipient)) {
                    lowered.assign(address);
                    for (char& c : lowered)
                        c = asciiLower(c);
                    output.writeLine(lowered);
                    ++result.count;
                }
            }
        }
    }
}

} // namespace

std::optional<CheckFailure> checkHtmlScan(const HtmlScanParams& params, const FileLookup& exists)
{
    return checkScan(params.inputPath, params.outputPath, exists);
}

HtmlScanResult runHtmlScan(const HtmlScanParams& params, ProgressSink& progress)
{
    HtmlScanResult result;
    try {
        InputFile input(params.inputPath);
        OutputFile output(params.outputPath);
        if (params.addressesOnly)
            scanHtmlAddresses(params, input, output, progress, result);
        else
            scanHtmlLinks(params, input, output, progress, result);
        input.close();
        output.close();
    } catch (const IoError& failure) {
        result.error = failure.error();
    } catch (const std::bad_alloc&) {
        result.error = RunError { params.inputPath, std::make_error_code(std::errc::not_enough_memory) };
    }
    return result;
}

} // namespace quillmark::core
