// SPDX-License-Identifier: MIT
#include "core/scan_mail.h"

#include "core/address.h"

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

// Both forms start by telling that the files are open.
struct MailAction : PieceAction
{
    static void start(ScanPass& pass) { pass.context.step(&ProgressSink::filesOpened); }
};

// The designed scan: every From and Reply-To item's value as it stands.
struct MailValues : MailAction
{
    static void piece(ScanPass& pass, std::string_view item, std::int64_t position)
    {
        static constexpr std::string_view kFrom = "FROM:";
        static constexpr std::string_view kReplyTo = "REPLY-TO:";
        pass.percent(position);
        // Both names end in their first colon, so the value starts right after the name.
        std::size_t valueStart = 0;
        if (pass.params.takeReplyTo && startsWithNoCase(item, kReplyTo))
            valueStart = kReplyTo.size();
        else if (pass.params.takeFrom && startsWithNoCase(item, kFrom))
            valueStart = kFrom.size();
        if (valueStart != 0)
            pass.write(item.substr(valueStart));
    }
};

// The scan in its Addresses only mode: each message's header block, folded headers unfolded.
class MailAddresses : public MailAction
{
public:
    void start(ScanPass& pass)
    {
        MailAction::start(pass);
        m_percent.emplace(pass.context, pass.length);
    }

    void piece(ScanPass& pass, std::string_view line, std::int64_t position)
    {
        m_percent->after(position);
        if (line.size() >= 5 && line.substr(0, 5) == "From ") {
            finishHeader(pass);
            m_inHeaders = true;
            return;
        }
        if (!m_inHeaders)
            return;
        if (line.empty()) {
            finishHeader(pass);
            m_inHeaders = false;
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (m_taking)
                m_value.append(line); // unfolding takes away the line break only
            return;
        }
        finishHeader(pass);
        startHeader(pass.params, line);
    }

    void finish(ScanPass& pass) { finishHeader(pass); }

private:
    // A line that starts a header, or the body.
    void startHeader(const ScanParams& params, std::string_view line)
    {
        const auto header = headerLine(line);
        if (!header) {
            m_inHeaders = false; // text without a header name: the body has begun
            return;
        }
        m_taking = (header->first == Header::From && params.takeFrom)
            || (header->first == Header::ReplyTo && params.takeReplyTo);
        if (m_taking)
            m_value.assign(line.substr(header->second));
    }

    void finishHeader(ScanPass& pass)
    {
        if (!m_taking)
            return;
        m_taking = false;
        for (const std::string_view address : m_addresses.validAddresses(m_value))
            pass.write(address);
    }

    std::optional<ThousandthPercent> m_percent;
    AddressReader m_addresses;
    bool m_inHeaders = true; // the start of the file starts a message
    bool m_taking = false; // the header being read is one to take
    std::string m_value; // its value so far, unfolded
};

} // namespace

ScanResult runMailScan(const ScanParams& params, const RunContext& context)
{
    if (params.addressesOnly)
        return runScanFrame<LineReader>(params, context, true, MailAddresses());
    return runScanFrame<ItemReader>(params, context, true, MailValues());
}

std::string mailScanCaption(std::int64_t count)
{
    return std::to_string(count);
}

} // namespace quillmark::core
