// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/scan.h"

#include <ostream>

namespace quillmark::cli {
namespace {

// The scans share their run: check, run with a bar, then the final caption or the error.
int runScan(const Context& given, core::ScanKind kind, const core::ScanParams& params)
{
    // Only the scan's output path decides whether captions go to standard error.
    const Context context = given.forOutput(params.outputPath);
    if (auto failure = core::checkScan(kind, params, isReadableInput))
        return context.refuse(*failure);
    // Every scan kind shares the label "Retrieving".
    TerminalProgress progress(context, "Retrieving");
    const core::ScanResult result = core::runScan(kind, params, progress);
    progress.finish();
    if (result.error)
        return context.fail(core::kRetrieveTitle, *result.error);
    // scanCaption builds the final line from the scan kind and its count of finds.
    context.out << core::scanCaption(kind, result.count) << '\n';
    return static_cast<int>(kExitOk);
}

// Adds one scan subcommand with a required FILE, a required output and an --addresses flag whose
// help text differs per kind, and returns it so the caller can add more flags and later ask
// parsed().
Options addScan(Options& options, const char* name, const char* description, core::ScanParams& params,
    const char* input, const char* addresses)
{
    Options sub = options.subcommand(name, description);
    sub.add("FILE", params.inputPath, input).dashIsStandardInput().required();
    sub.add("-o,--output", params.outputPath, "The list of finds, created anew (- for standard output)")
        .dashIsStandardOutput()
        .required();
    sub.flag("--addresses", params.addressesOnly, addresses);
    return sub;
}

} // namespace

Runner setupRetrieve(Options& options)
{
    // Each subcommand gets its own ScanParams, so the four parsers never write into the same
    // fields.
    auto mail = std::make_shared<core::ScanParams>();
    auto html = std::make_shared<core::ScanParams>();
    auto bracket = std::make_shared<core::ScanParams>();
    auto comma = std::make_shared<core::ScanParams>();
    // The From and Reply-To flags are negatives, so they are parsed into their own bools and
    // turned into mail's take fields only when the mail scan runs.
    auto noFrom = std::make_shared<bool>(false);
    auto noReplyTo = std::make_shared<bool>(false);

    Options mailApp = addScan(options, "mail",
        "The value of every From and Reply-To header line of a mail folder, display name included", *mail,
        "The mail folder, read item by item (- for standard input)",
        "Addresses only: every address of the From and Reply-To headers of each message's header block, "
        "folded lines unfolded, one per line");
    mailApp.flag("--no-from", *noFrom, "Leave From lines out");
    mailApp.flag("--no-reply-to", *noReplyTo, "Leave Reply-To lines out");
    Options htmlApp
        = addScan(options, "html", "The address after every MAILTO: up to the next > or double quote, in lower case",
            *html, "The page, read item by item (- for standard input)",
            "Addresses only: each recipient of every mailto link, character references and percent escapes "
            "decoded, the ?query dropped, in lower case");
    Options bracketApp = addScan(options, "bracket", "Every piece of text from a < to the next >, brackets included",
        *bracket, "Any text, read line by line (- for standard input)",
        "Addresses only: the addresses inside the brackets, without them");
    Options commaApp = addScan(options, "comma", "Every piece of a line between commas, without its blanks", *comma,
        "Any text, read line by line (- for standard input)",
        "Addresses only: each line read as an address list, so a comma inside quotes does not cut it");
    options.footer("Writes one find per line, ended CR LF, in the order of the input; nothing is sorted or "
                   "de-duplicated. Prints the number of finds. With --addresses only the finds that are addresses "
                   "(local part @ domain, checked) are written and counted.");

    // Captures by value: the shared_ptrs keep the parsed values alive and the Options copies still
    // point at the subcommands' parsers.
    return [=](const Context& context) {
        // Subcommands are tested in declaration order; since exactly one must be named, the last
        // return only serves when none reports parsed, and it exits with kExitUsage without a
        // message.
        if (mailApp.parsed()) {
            // Both default to taken: --no-from sets noFrom true, so takeFrom becomes false.
            mail->takeFrom = !*noFrom;
            mail->takeReplyTo = !*noReplyTo;
            return runScan(context, core::ScanKind::mail, *mail);
        }
        if (htmlApp.parsed())
            return runScan(context, core::ScanKind::html, *html);
        if (bracketApp.parsed())
            return runScan(context, core::ScanKind::bracket, *bracket);
        if (commaApp.parsed())
            return runScan(context, core::ScanKind::comma, *comma);
        return static_cast<int>(kExitUsage);
    };
}

// Declares the count command with one required FILE and no output file, and returns a runner that
// checks, counts with a bar and prints scanCaption for ScanKind::count.
Runner setupCount(Options& options)
{
    auto params = std::make_shared<core::ScanParams>();
    options.add("FILE", params->inputPath, "The list, read item by item (- for standard input)")
        .dashIsStandardInput()
        .required();
    options.footer("Counts the items of the list: every line, and every piece of a line between commas, counts, "
                   "empty ones included.");
    // With no output file there is no forOutput call: the caption goes to the given standard
    // output.
    return [params](const Context& context) {
        if (auto failure = core::checkScan(core::ScanKind::count, *params, isReadableInput))
            return context.refuse(*failure);
        TerminalProgress progress(context, "Counting");
        const core::ScanResult result = core::runScan(core::ScanKind::count, *params, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kRetrieveTitle, *result.error);
        context.out << core::scanCaption(core::ScanKind::count, result.count) << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
