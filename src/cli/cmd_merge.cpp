// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/merge.h"

#include <ostream>

namespace quillmark::cli {

// Declares the merge command's FILE positionals and required output, and returns a runner that
// checks, copies with a bar and prints the elapsed time.
Runner setupMerge(Options& options)
{
    auto params = std::make_shared<core::MergeParams>();
    // FILE is not marked required, so an empty input list reaches checkMerge, which decides
    // whether to refuse it.
    options
        .add("FILE", params->inputs, "The lists to join, in this order; a file may come twice (- for standard input)")
        .dashIsStandardInput();
    options.add("-o,--output", params->outputPath, "The merged file, created anew (- for standard output)")
        .dashIsStandardOutput()
        .required();
    options.footer("Copies the bytes of every FILE, unchanged and one after the other, into the merged file: "
                   "nothing is added between them and nothing is left out.");
    return [params](const Context& given) {
        const Context context = given.forOutput(params->outputPath);
        if (auto failure = core::checkMerge(*params, isReadableInput))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        TerminalProgress progress(context, "Merging");
        const core::MergeResult result = core::runMerge(*params, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kMergeErrorTitle, *result.error);
        // Only the time is printed; MergeResult's counts, if any, are not shown.
        context.out << "Merge file done. Time: " << stopwatch.elapsed() << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
