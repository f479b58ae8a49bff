// SPDX-License-Identifier: MIT
#include "core/scan_bracket.h"

#include "core/address.h"

#include <string_view>

namespace quillmark::core {

namespace {

// Each line's pieces from a "<" to the next ">".
class BracketPieces : public PieceAction
{
public:
    void piece(ScanPass& pass, std::string_view line, std::int64_t position)
    {
        if (position >= m_step * 500) {
            ++m_step;
            pass.percent(position);
        }
        for (std::size_t open = line.find('<'); open != std::string_view::npos; open = line.find('<')) {
            const std::size_t close = line.find('>', open + 1);
            if (close == std::string_view::npos) {
                // An unclosed "<": its rest is written, but not counted as a piece.
                if (pass.params.addressesOnly)
                    writeAddresses(pass, line.substr(open));
                else
                    pass.output->writeLine(line.substr(open));
                return;
            }
            if (pass.params.addressesOnly)
                writeAddresses(pass, line.substr(open, close - open + 1));
            else
                pass.write(line.substr(open, close - open + 1));
            line.remove_prefix(close + 1);
        }
    }

private:
    // Addresses only: the valid addresses of a piece instead of the piece.
    void writeAddresses(ScanPass& pass, std::string_view piece)
    {
        for (const std::string_view address : m_addresses.validAddresses(piece))
            pass.write(address);
    }

    std::int64_t m_step = 0;
    AddressReader m_addresses;
};

} // namespace

ScanResult runBracketScan(const ScanParams& params, const RunContext& context)
{
    return runScanFrame<LineReader>(params, context, true, BracketPieces());
}

} // namespace quillmark::core
