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
    const Context context = given.forOutput(params.outputPath);
    if (auto failure = core::checkScan(kind, params, isReadableInput))
        return context.refuse(*failure);
    TerminalProgress progress(context, "Retrieving");
    const core::ScanResult result = core::runScan(kind, params, progress);
    progress.finish();
    if (result.error)
        return context.fail(core::kRetrieveTitle, *result.error);
    context.out << core::scanCaption(kind, result.count) << '\n';
    return static_cast<int>(kExitOk);
}

CLI::App* addScan(CLI::App& app, const char* name, const char* description, core::ScanParams& params,
    const char* input, const char* addresses)
{
    CLI::App* sub = app.add_subcommand(name, description);
    readsStandardInputAsDash(sub->add_option("FILE", params.inputPath, input))->required();
    writesStandardOutputAsDash(sub->add_option("-o,--output", params.outputPath, "The list of finds, created anew (- for standard output)"))->required();
    sub->add_flag("--addresses", params.addressesOnly, addresses);
    return sub;
}

Runner setupRetrieve(CLI::App& app)
{
    auto mail = std::make_shared<core::ScanParams>();
    auto html = std::make_shared<core::ScanParams>();
    auto bracket = std::make_shared<core::ScanParams>();
    auto comma = std::make_shared<core::ScanParams>();
    auto noFrom = std::make_shared<bool>(false);
    auto noReplyTo = std::make_shared<bool>(false);

    app.require_subcommand(1);
    CLI::App* mailApp = addScan(app, "mail",
        "The value of every From and Reply-To header line of a mail folder, display name included", *mail,
        "The mail folder, read item by item (- for standard input)",
        "Addresses only: every address of the From and Reply-To headers of each message's header block, "
        "folded lines unfolded, one per line");
    mailApp->add_flag("--no-from", *noFrom, "Leave From lines out");
    mailApp->add_flag("--no-reply-to", *noReplyTo, "Leave Reply-To lines out");
    CLI::App* htmlApp
        = addScan(app, "html", "The address after every MAILTO: up to the next > or double quote, in lower case", *html,
            "The page, read item by item (- for standard input)",
            "Addresses only: each recipient of every mailto link, character references and percent escapes "
            "decoded, the ?query dropped, in lower case");
    CLI::App* bracketApp = addScan(app, "bracket", "Every piece of text from a < to the next >, brackets included",
        *bracket, "Any text, read line by line (- for standard input)", "Addresses only: the addresses inside the brackets, without them");
    CLI::App* commaApp = addScan(app, "comma", "Every piece of a line between commas, without its blanks", *comma,
        "Any text, read line by line (- for standard input)",
        "Addresses only: each line read as an address list, so a comma inside quotes does not cut it");
    app.footer("Writes one find per line, ended CR LF, in the order of the input; nothing is sorted or "
               "de-duplicated. Prints the number of finds. With --addresses only the finds that are addresses "
               "(local part @ domain, checked) are written and counted.");

    return [=](const Context& context) {
        if (mailApp->parsed()) {
            mail->takeFrom = !*noFrom;
            mail->takeReplyTo = !*noReplyTo;
            return runScan(context, core::ScanKind::mail, *mail);
        }
        if (htmlApp->parsed())
            return runScan(context, core::ScanKind::html, *html);
        if (bracketApp->parsed())
            return runScan(context, core::ScanKind::bracket, *bracket);
        if (commaApp->parsed())
            return runScan(context, core::ScanKind::comma, *comma);
        return static_cast<int>(kExitUsage);
    };
}

Runner setupCount(CLI::App& app)
{
    auto params = std::make_shared<core::ScanParams>();
    readsStandardInputAsDash(app.add_option("FILE", params->inputPath, "The list, read item by item (- for standard input)"))->required();
    app.footer("Counts the items of the list: every line, and every piece of a line between commas, counts, "
               "empty ones included.");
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

const Command retrieveRegistration { 60, "retrieve",
    "Collect addresses from a mail folder, an HTML page, text in <...> or comma-separated text", setupRetrieve };
const Command countRegistration { 61, "count", "Count the addresses of a list", setupCount };

} // namespace
} // namespace quillmark::cli
