// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/output.h"
#include "core/progress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::core {

// The Retrieve window's boxes carry the application title, checks and run-time errors alike.
inline constexpr const char* kRetrieveTitle = "Quillmark";
inline constexpr const char* kInvalidInputText = "Invalid path or filename for input file.";
inline constexpr const char* kInvalidOutputText = "Invalid path or filename for output file.";
// The completion boxes of the four scans and of counting.
inline constexpr const char* kRetrieveDoneText = "Retrieve Done !";
inline constexpr const char* kCountDoneText = "Count Address Done !";

// What every scan of the Retrieve tool (and the count) is given.
struct ScanParams
{
    std::string inputPath = {}; // the text to scan
    std::string outputPath = {}; // the finds, created anew; not for the count, which writes nothing
    std::size_t readBufferSize = kReadBufferSize;
    bool addressesOnly = false; // "Addresses only": the checked addresses of the finds instead of the finds
    bool takeFrom = true; // the mail scan: "From Field", From headers are taken only when ticked
    bool takeReplyTo = true; // the mail scan: "Reply-To Field"
};

// What every scan hands back.
struct ScanResult
{
    std::int64_t count = 0; // finds written (the count: items read)
    std::optional<RunError> error;
};

// The Start checks of a scan, in order: the input is an existing file; the output box is not empty; the output
// is not the input (writing it would empty the input before it is read). Boxes: OK only, application title.
std::optional<CheckFailure> checkScan(const std::string& input, const std::string& output, const FileLookup& exists);

// The final caption of the bracket, comma and HTML scans: the count with its leading blank and " Addresses".
std::string addressesCaption(std::int64_t count);

// ASCII-only case folding: other bytes pass unchanged.
inline char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when text starts with upperPrefix, text's letters taken in upper case.
bool startsWithNoCase(std::string_view text, std::string_view upperPrefix);

// The offset of the first place where upperNeedle stands in text, text's letters taken in upper case;
// npos when there is none.
std::size_t findNoCase(std::string_view text, std::string_view upperNeedle);

// text without the space characters (0x20 only) at its two ends.
std::string_view trimSpaces(std::string_view text);

// The percentage of the bar: 1-based read position / length * 100. A file measured empty (it grew after it was
// opened) gives 0 rather than a division by zero.
double readPercent(std::int64_t position, std::int64_t length);

// The progress of a scan in its Addresses only mode, read line by line: percent() after a line once the read
// position has moved on by a thousandth of the length since the last report; the first line always reports.
// A bar cannot show finer steps, and a run of millions of lines need not make millions of calls.
class ThousandthPercent
{
public:
    ThousandthPercent(const RunContext& context, std::int64_t length)
        : m_context(context)
        , m_length(length)
        , m_step(length / 1000 > 0 ? length / 1000 : 1)
    {
    }
    void after(std::int64_t position)
    {
        if (position < m_next)
            return;
        m_next = position + m_step;
        m_context.percent(readPercent(position, m_length));
    }
    // The first position that after() reports at.
    std::int64_t due() const { return m_next; }

private:
    const RunContext& m_context;
    std::int64_t m_length;
    std::int64_t m_step;
    std::int64_t m_next = 0;
};

// The frame every scan runs in: what a scan's action gets for each piece it is handed.
struct ScanPass
{
    const ScanParams& params;
    const RunContext& context;
    std::int64_t length; // the input's, taken when it was opened
    OutputFile* output; // none for the count
    ScanResult& result;

    // A find written and counted.
    void write(std::string_view find)
    {
        output->writeLine(find);
        ++result.count;
    }
    // The bar at the read position (a progress point: the stop is checked).
    void percent(std::int64_t position) const { context.percent(readPercent(position, length)); }
};

// The action of a scan that needs nothing at the start or the end of its pass.
struct PieceAction
{
    // Once the files are open, before anything is read.
    void start(ScanPass&) { }
    // Once every piece has been handed over.
    void finish(ScanPass&) { }
};

// The one run of every scan: the input opened, then the output (when the scan writes one); body(pass, input);
// the files closed. Whatever fails on the way is the result's error, naming the input when it names no file of its
// own; the count is then the one reached.
template <class Body>
ScanResult runScanPass(const ScanParams& params, const RunContext& context, bool writes, Body body)
{
    ScanResult result;
    result.error = guardedRun(params.inputPath, [&] {
        InputFile input(params.inputPath);
        std::optional<OutputFile> output;
        if (writes)
            output.emplace(params.outputPath);
        ScanPass pass { params, context, input.size(), output ? &*output : nullptr, result };
        body(pass, input);
        input.close();
        if (output)
            output->close();
    });
    return result;
}

// runScanPass over pieces: action.start(pass); every piece that Reader (ItemReader or LineReader) gives handed to
// action.piece(pass, piece, read position after it); action.finish(pass).
template <class Reader, class Action>
ScanResult runScanFrame(const ScanParams& params, const RunContext& context, bool writes, Action action)
{
    return runScanPass(params, context, writes, [&](ScanPass& pass, InputFile& input) {
        action.start(pass);
        Reader reader(input, params.readBufferSize);
        std::string_view piece;
        while (reader.next(piece))
            action.piece(pass, piece, reader.position());
        action.finish(pass);
    });
}

} // namespace quillmark::core
