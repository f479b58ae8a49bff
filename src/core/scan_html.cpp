// SPDX-License-Identifier: MIT
#include "core/scan_html.h"

#include "core/address.h"
#include "core/mailto.h"

#include <string_view>
#include <vector>

namespace quillmark::core {

namespace {

constexpr std::string_view kMailto = "MAILTO:";

// The bytes of text in lower case (ASCII letters only), written and counted.
void writeLowered(ScanPass& pass, std::string& lowered, std::string_view text)
{
    lowered.assign(text);
    for (char& c : lowered)
        c = asciiLower(c);
    pass.write(lowered);
}

// The designed scan: the text after every "MAILTO:" up to a ">" or double quote, in lower case.
class HtmlLinks : public PieceAction
{
public:
    void piece(ScanPass& pass, std::string_view item, std::int64_t position)
    {
        pass.percent(position);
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
            writeLowered(pass, m_lowered, trimSpaces(address));
        }
    }

private:
    std::string m_lowered;
};

// Addresses only: each link's recipients, decoded and checked.
class HtmlAddresses : public PieceAction
{
public:
    void start(ScanPass& pass) { m_percent.emplace(pass.context, pass.length); }

    void piece(ScanPass& pass, std::string_view line, std::int64_t position)
    {
        m_percent->after(position);
        std::size_t from = 0;
        for (std::size_t link = findNoCase(line.substr(from), kMailto); link != std::string_view::npos;
             link = findNoCase(line.substr(from), kMailto)) {
            link += from;
            const char opener = link > 0 ? line[link - 1] : '\0';
            from = readMailtoUrl(line, link + kMailto.size(), opener, m_url);
            m_recipients.clear();
            mailtoRecipients(m_url, m_recipients);
            for (const std::string& recipient : m_recipients) {
                for (const std::string_view address : m_addresses.validAddresses(recipient))
                    writeLowered(pass, m_lowered, address);
            }
        }
    }

private:
    std::optional<ThousandthPercent> m_percent;
    AddressReader m_addresses;
    std::string m_url;
    std::vector<std::string> m_recipients;
    std::string m_lowered;
};

} // namespace

ScanResult runHtmlScan(const ScanParams& params, const RunContext& context)
{
    if (params.addressesOnly)
        return runScanFrame<LineReader>(params, context, true, HtmlAddresses());
    return runScanFrame<ItemReader>(params, context, true, HtmlLinks());
}

} // namespace quillmark::core
