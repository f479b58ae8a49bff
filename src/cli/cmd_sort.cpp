// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/output.h"
#include "core/sort_tool.h"

#include <filesystem>
#include <ostream>

namespace quillmark::cli {
namespace {

// Returns the current folder, or "." when it cannot be read; the error_code overload reports
// failure instead of throwing.
std::string workingDirectory()
{
    std::error_code failure;
    const auto path = std::filesystem::current_path(failure);
    return failure ? std::string(".") : path.string();
}

} // namespace

Runner setupSort(Options& declared)
{
    // Inside this function Options names this local struct, while the parameter declared before it
    // keeps the command line's Options type.
    struct Options
    {
        core::SortToolParams params;
        std::size_t memory = 0;
        bool ignoreCase = false;
    };
    auto options = std::make_shared<Options>();
    declared
        .add("FILE", options->params.inputs,
            "The lists to sort, joined byte for byte in this order (- for standard input)")
        .dashIsStandardInput();
    // The output has no dashIsStandardOutput; "-" is recognised by comparing the text in the
    // runner.
    declared
        .add("-o,--output", options->params.outputText,
            "The sorted list without duplicates (- for standard output; the work files then go into the current "
            "folder)")
        .required();
    // sizeWithUnit accepts forms such as 64M; left unset, memory stays 0 and is passed on as the
    // budget unchanged.
    declared
        .add("--memory", options->memory,
            "Memory the sorter may use before it spills sorted runs to disk, in bytes or with a unit: 512K, "
            "64M, 1G (default 64M, or a quarter of the physical memory when that is less)")
        .sizeWithUnit();
    declared.flag("--ignore-case", options->ignoreCase,
        "Ignore letter case: lines equal when their ASCII letters are lowered are duplicates; the first spelling "
        "in input order is kept");
    declared.footer("Joins the FILEs into merglist.tmp beside the output (a single FILE is read as it is), sorts its "
                    "lines in byte order, writes each "
                    "distinct line once (ended CR LF) and every extra copy to duplist.tmp; blank lines are dropped. "
                    "Both work files are deleted when the command ends.");
    return [options](const Context& given) {
        const std::string here = workingDirectory();
        const bool toStandardOutput = options->params.outputText == "-";
        // Only with "-" do captions move to standard error; otherwise the given context is kept.
        const Context context = toStandardOutput ? given.forOutput(core::kStandardOutputPath) : given;
        // The check receives the working directory and a directory test, since with "-" the work
        // files go into the current folder.
        if (auto failure = core::checkSort(options->params, here, isReadableInput, core::isExistingDirectory))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        core::WorkFileSortParams run;
        run.inputs = options->params.inputs;
        // Work file paths come from the output text and the current folder; with "-" only the
        // output path is then replaced by standard output, the work files keep their derived
        // paths.
        run.files = core::sortWorkFiles(options->params.outputText, here);
        if (toStandardOutput)
            run.files.outputPath = core::kStandardOutputPath;
        run.memoryBudget = options->memory;
        run.ignoreCase = options->ignoreCase;
        // The program deletes the work files when it ends; a single command ends with its run.
        run.removeWorkFiles = true;
        // A single list is sorted where it lies, without its copy in merglist.tmp.
        run.readSingleInputDirectly = true;
        // The bar starts as "Joining lists" and switches to "Sorting" when the inputs are joined,
        // until the bar next moves.
        TerminalProgress progress(context, "Joining lists");
        progress.labelSteps({ .inputsJoined = "Sorting" });
        const core::SortResult result = core::runSort(run, progress);
        progress.finish();
        if (result.error)
            return context.fail(core::kSortErrorTitle, *result.error);
        context.out << "Sort file done. Time: " << stopwatch.elapsed() << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
