// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/extract.h"
#include "core/files.h"
#include "core/text.h"

#include <ostream>

namespace quillmark::cli {

// Declares the extract command's FILE positionals, required output, required keyword and the --un
// flag, each bound to a field of one shared ExtractParams, and returns a runner that reads those
// fields only after the command line has been parsed.
Runner setupExtract(Options& options)
{
    // Held by shared_ptr so the fields the parser writes into outlive this setup inside the
    // returned lambda.
    auto params = std::make_shared<core::ExtractParams>();
    options.add("FILE", params->inputs, "The lists to read item by item, in this order (- for standard input)")
        .dashIsStandardInput();
    options.add("-o,--output", params->outputPath, "The new list, created anew (- for standard output)")
        .dashIsStandardOutput()
        .required();
    options.add("-k,--keyword", params->keyword, "The text to look for, as given (case counts; -k \"\" for none)")
        .required();
    options.flag("--un", params->unExtract, "Un-Extract: keep the addresses that do not contain the keyword");
    options.footer("Writes every address of the lists that contains the keyword (with --un: that does not) to the "
                   "new list, one per line, ended CR LF.");
    return [params](const Context& given) {
        // With output "-", the captions move to standard error so standard output carries only the
        // extracted list.
        const Context context = given.forOutput(params->outputPath);
        // A failed check returns kExitUsage before the stopwatch or the bar start, so nothing is
        // written.
        if (auto failure = core::checkExtract(*params, isReadableInput))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        TerminalProgress progress(context, "Extracting");
        const core::ExtractResult result = core::runExtract(*params, progress);
        // Called before either outcome is reported, so the bar is ended on a failed run as well as
        // a successful one.
        progress.finish();
        if (result.error)
            return context.fail(core::kExtractErrorTitle, *result.error);
        context.out << "Extract file done. Time: " << stopwatch.elapsed() << '\n';
        context.out << "Total new addresses: " << core::countText(result.written) << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
