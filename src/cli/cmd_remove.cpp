// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/remove.h"
#include "core/text.h"

#include <ostream>

namespace quillmark::cli {

// Declares the remove command's LIST and REMOVE positionals, required output and the --whole and
// --ignore-case flags, and returns a runner that checks, removes with a labelled bar and prints
// the removed and written counts and the time.
Runner setupRemove(Options& options)
{
    auto params = std::make_shared<core::RemoveParams>();
    options.add("LIST", params->listPath, "The address list, read item by item (- for standard input)")
        .dashIsStandardInput()
        .required();
    // REMOVE also accepts "-", so both positionals may name standard input; checkRemove rules on
    // that pair.
    options.add("REMOVE", params->removePath, "The remove list: every item found anywhere in it is left out")
        .dashIsStandardInput()
        .required();
    options.add("-o,--output", params->newPath, "The new list, created anew (- for standard output)")
        .dashIsStandardOutput()
        .required();
    options.flag("--whole", params->wholeItems,
        "Whole addresses only: leave an item out only when it equals an item of REMOVE, which is then read item by "
        "item like LIST");
    options.flag("--ignore-case", params->ignoreCase, "Ignore letter case: ASCII letters compare without case");
    options.footer("Writes the items of LIST that do not occur anywhere in REMOVE (case counts) to the new list, "
                   "one per line, ended CR LF. --whole and --ignore-case change the rule.");
    return [params](const Context& given) {
        const Context context = given.forOutput(params->newPath);
        if (auto failure = core::checkRemove(*params, isReadableInput))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        TerminalProgress progress(context, "Removing");
        // The bar reads "Reading remove list" while the remove list is read, then "Removing" once
        // the address list starts; because readingRemoveList is non-empty, a digest suppression
        // list also gets its own "Reading <name> suppression list" caption.
        progress.labelSteps({ .readingRemoveList = "Reading remove list", .readingAddressList = "Removing" });
        const core::RemoveResult result = core::runRemove(*params, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kRemoveErrorTitle, *result.error);
        // removed counts left-out items, written counts items of the new list.
        context.out << "Removed: " << core::countText(result.removed) << '\n';
        context.out << "New Address: " << core::countText(result.written) << '\n';
        context.out << "Time: " << stopwatch.elapsed() << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
