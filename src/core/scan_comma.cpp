// SPDX-License-Identifier: MIT
#include "core/scan_comma.h"

#include "core/address.h"

#include <string_view>

namespace quillmark::core {

namespace {

// Each line's pieces between commas, or its addresses.
class CommaPieces : public PieceAction
{
public:
    void piece(ScanPass& pass, std::string_view line, std::int64_t position)
    {
        // In addresses-only mode the line is not cut at commas. AddressReader parses it whole, so
        // a comma inside quotes stays within its address.
        if (pass.params.addressesOnly) {
            for (const std::string_view address : m_addresses.validAddresses(line))
                writeToken(pass, address, position);
            return;
        }
        // Each search starts from the front of the shortened view. For "a, ,b", the pieces are
        // "a", then " " trimmed to an empty line, and then the rest "b" after the loop.
        for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',')) {
            writeToken(pass, line.substr(0, comma), position);
            line.remove_prefix(comma + 1);
        }
        // Without this the last address of every line would be lost.
        if (!trimSpaces(line).empty())
            writeToken(pass, line, position);
    }

private:
    static void writeToken(ScanPass& pass, std::string_view token, std::int64_t position)
    {
        pass.write(trimSpaces(token));
        // The test comes after the write, so progress fires at counts 1000, 2000 and so on, under
        // either mode.
        if (pass.result.count % 1000 == 0)
            pass.percent(position);
    }

    AddressReader m_addresses;
};

} // namespace

ScanResult runCommaScan(const ScanParams& params, const RunContext& context)
{
    return runScanFrame<LineReader>(params, context, true, CommaPieces());
}

} // namespace quillmark::core
