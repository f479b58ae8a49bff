// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/scan_bracket.h"
#include "core/scan_comma.h"
#include "core/scan_common.h"
#include "core/scan_count.h"
#include "core/scan_html.h"
#include "core/scan_mail.h"

#include <ostream>

namespace quillmark::cli {
namespace {

// The scans share their run: check, run with a bar, then the final caption or the error.
template <typename Params, typename Check, typename Run, typename Caption>
int runScan(const Context& given, const Params& params, Check check, Run run, Caption caption)
{
    const Context context = given.forOutput(params.outputPath);
    if (auto failure = check(params, isReadableInput))
        return context.refuse(*failure);
    TerminalProgress progress(context, "Retrieving");
    const auto result = run(params, progress);
    progress.finish();
    if (result.error)
        return context.fail(core::kRetrieveTitle, *result.error);
    context.out << caption(result.count) << '\n';
    return static_cast<int>(kExitOk);
}

template <typename Params>
Options addScan(
    Options& options, const char* name, const char* description, Params& params, const char* input, const char* addresses)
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
    auto mail = std::make_shared<core::MailScanParams>();
    auto html = std::make_shared<core::HtmlScanParams>();
    auto bracket = std::make_shared<core::BracketScanParams>();
    auto comma = std::make_shared<core::CommaScanParams>();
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
        = addScan(options, "html", "The address after every MAILTO: up to the next > or double quote, in lower case", *html,
            "The page, read item by item (- for standard input)",
            "Addresses only: each recipient of every mailto link, character references and percent escapes "
            "decoded, the ?query dropped, in lower case");
    Options bracketApp = addScan(options, "bracket", "Every piece of text from a < to the next >, brackets included",
        *bracket, "Any text, read line by line (- for standard input)", "Addresses only: the addresses inside the brackets, without them");
    Options commaApp = addScan(options, "comma", "Every piece of a line between commas, without its blanks", *comma,
        "Any text, read line by line (- for standard input)",
        "Addresses only: each line read as an address list, so a comma inside quotes does not cut it");
    options.footer("Writes one find per line, ended CR LF, in the order of the input; nothing is sorted or "
               "de-duplicated. Prints the number of finds. With --addresses only the finds that are addresses "
               "(local part @ domain, checked) are written and counted.");

    return [=](const Context& context) {
        if (mailApp.parsed()) {
            mail->takeFrom = !*noFrom;
            mail->takeReplyTo = !*noReplyTo;
            return runScan(context, *mail, core::checkMailScan, core::runMailScan, core::mailScanCaption);
        }
        if (htmlApp.parsed())
            return runScan(context, *html, core::checkHtmlScan, core::runHtmlScan, core::addressesCaption);
        if (bracketApp.parsed())
            return runScan(context, *bracket, core::checkBracketScan, core::runBracketScan, core::addressesCaption);
        if (commaApp.parsed())
            return runScan(context, *comma, core::checkCommaScan, core::runCommaScan, core::addressesCaption);
        return static_cast<int>(kExitUsage);
    };
}

Runner setupCount(Options& options)
{
    auto params = std::make_shared<core::AddressCountParams>();
    options.add("FILE", params->inputPath, "The list, read item by item (- for standard input)")
        .dashIsStandardInput()
        .required();
    options.footer("Counts the items of the list: every line, and every piece of a line between commas, counts, "
               "empty ones included.");
    return [params](const Context& context) {
        if (auto failure = core::checkAddressCount(*params, isReadableInput))
            return context.refuse(*failure);
        TerminalProgress progress(context, "Counting");
        const auto result = core::runAddressCount(*params, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kRetrieveTitle, *result.error);
        context.out << core::addressCountCaption(result.count) << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
