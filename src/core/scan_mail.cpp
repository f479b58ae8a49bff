// SPDX-License-Identifier: MIT
#include "core/scan_mail.h"

#include "core/address.h"
#include "core/output.h"
#include "core/scan_common.h"

#include <string_view>
#include <vector>

namespace quillmark::core {

namespace {

enum class Header { Other, From, ReplyTo };

// Which header a header line starts, and where its value starts. A header line is a name of printable ASCII
// other than the colon, blanks allowed before the colon, then the colon; nullopt for any other line.
std::optional<std::pair<Header, std::size_t>> headerLine(std::string_view line)
{
    std::size_t colon = 0;
    while (colon < line.size() && line[colon] != ':') {
        const auto c = static_cast<unsigned char>(line[colon]);
        if (c < 33 || c > 126)
            break;
        ++colon;
    }
    if (colon == 0)
        return std::nullopt;
    std::size_t nameEnd = colon;
    while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t'))
        ++colon;
    if (colon == line.size() || line[colon] != ':')
        return std::nullopt;
    const std::string_view name = line.substr(0, nameEnd);
    Header header = Header::Other;
    if (name.size() == 4 && startsWithNoCase(name, "FROM"))
        header = Header::From;
    else if (name.size() == 8 && startsWithNoCase(name, "REPLY-TO"))
        header = Header::ReplyTo;
    return std::make_pair(header, colon + 1);
}

// The designed scan: every From and Reply-To item's value as it stands.
void scanMailValues(
    const MailScanParams& params, InputFile& input, OutputFile& output, ProgressSink& progress, MailScanResult& result)
{
    static constexpr std::string_view kFrom = "FROM:";
    static constexpr std::string_view kReplyTo = "REPLY-TO:";
    const std::int64_t length = input.size();
    ItemReader reader(input, params.readBufferSize);
    std::string_view item;
    while (reader.next(item)) {
        progress.percent(readPercent(reader.position(), length));
        // Both names end in their first colon, so the value starts right after the name.
        std::size_t valueStart = 0;
        if (params.takeReplyTo && startsWithNoCase(item, kReplyTo))
            valueStart = kReplyTo.size();
        else if (params.takeFrom && startsWithNoCase(item, kFrom))
            valueStart = kFrom.size();
        if (valueStart == 0)
            continue;
        output.writeLine(item.substr(valueStart));
        ++result.count;
    }
}

// The scan in its Addresses only mode.
void scanMailAddresses(
    const MailScanParams& params, InputFile& input, OutputFile& output, ProgressSink& progress, MailScanResult& result)
{
    ThousandthPercent percent(progress, input.size());
    LineReader reader(input, params.readBufferSize);
    AddressReader addresses;
    bool inHeaders = true; // the start of the file starts a message
    bool taking = false; // the header being read is one to take
    std::string value; // its value so far, unfolded
    const auto finishHeader = [&] {
        if (!taking)
            return;
        taking = false;
        for (const std::string_view address : addresses.validAddresses(value)) {
            output.writeLine(address);
            ++result.count;
        }
    };
    std::string_view line;
    while (reader.next(line)) {
        percent.after(reader.position());
        if (line.size() >= 5 && line.substr(0, 5) == "From ") {
            finishHeader();
            inHeaders = true;
            continue;
        }
        if (!inHeaders)
            continue;
        if (line.empty()) {
            finishHeader();
            inHeaders = false;
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (taking)
                value.append(line); // unfolding takes away the line break only
            continue;
        }
        finishHeader();
        const auto header = headerLine(line);
        if (!header) {
            inHeaders = false; // text without a header name: the body has begun
            continue;
        }
        taking = (header->first == Header::From && params.takeFrom)
            || (header->first == Header::ReplyTo && params.takeReplyTo);
        if (taking)
            value.assign(line.substr(header->second));
    }
    finishHeader();
}

} // namespace

std::optional<CheckFailure> checkMailScan(const MailScanParams& params, const FileLookup& exists)
{
    return checkScan(params.inputPath, params.outputPath, exists);
}

MailScanResult runMailScan(const MailScanParams& params, ProgressSink& progress)
{
    MailScanResult result;
    try {
        InputFile input(params.inputPath);
        OutputFile output(params.outputPath);
        progress.phase(1);
        if (params.addressesOnly)
            scanMailAddresses(params, input, output, progress, result);
        else
            scanMailValues(params, input, output, progress, result);
        input.close();
        output.close();
    } catch (const IoError& failure) {
        result.error = failure.error();
    } catch (const std::bad_alloc&) {
        result.error = RunError { params.inputPath, std::make_error_code(std::errc::not_enough_memory) };
    }
    return result;
}

std::string mailScanCaption(std::int64_t count)
{
    return std::to_string(count);
}

} // namespace quillmark::core
