// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/files.h"
#include "core/split.h"

#include <filesystem>
#include <ostream>

namespace quillmark::cli {
namespace {

struct SplitOptions
{
    core::SplitParams params;
    std::string number = core::kSplitDefaultNumber;
    std::string folder;
};

// Shows the bar while the list is read, then prints each file's entry as the file takes its name.
class EntryPrinter : public core::ProgressSink
{
public:
    explicit EntryPrinter(const Context& context)
        : m_context(context)
        , m_bar(context, "Splitting")
    {
    }
    void percent(double value) override { m_bar.percent(value); }
    void fileWritten(const core::SplitFile& file) override
    {
        m_bar.finish();
        m_context.out << core::splitEntryText(file) << '\n' << std::flush;
    }

private:
    const Context& m_context;
    TerminalProgress m_bar;
};

// The entries show full paths, so a relative folder is taken from the current one.
std::string fullFolder(const std::string& folder)
{
    const std::filesystem::path current = std::filesystem::current_path();
    if (folder.empty() || folder == ".")
        return current.string();
    const std::filesystem::path given(folder);
    return given.is_absolute() ? folder : (current / given).string();
}

} // namespace

Runner setupSplit(Options& declared)
{
    auto options = std::make_shared<SplitOptions>();
    options->params.baseName = core::kSplitDefaultBase;
    declared.add("FILE", options->params.inputPath, "The list to split, read item by item (- for standard input)")
        .dashIsStandardInput()
        .required();
    declared.add("-n,--number", options->number, "Addresses per file (0 or less: all in one file)").showDefault();
    declared.add("-b,--base", options->params.baseName, "Base name of the files: BASE1.txt, BASE2.txt, ...")
        .showDefault();
    declared.add("-d,--dir", options->folder, "Folder of the numbered files (default: the current folder)");
    declared.footer("Copies the addresses of FILE into numbered files of NUMBER addresses each (the last takes the "
                    "rest), replacing files of those names, and prints one line per file written.");
    return [options](const Context& context) {
        core::SplitParams params = options->params;
        try {
            params.folder = fullFolder(options->folder);
        } catch (const std::filesystem::filesystem_error& failure) {
            return context.fail(core::kSplitErrorTitle, { ".", failure.code() });
        }
        // A number that is none is a mistake in the command (the window shows it as the run's failure).
        const core::SplitLimit limit = core::convertSplitLimit(options->number);
        if (!limit.limit) {
            context.err << "quillmark-cli: " << limit.failure << '\n';
            return static_cast<int>(kExitUsage);
        }
        if (auto failure = core::checkSplit(params, isReadableInput))
            return context.refuse(*failure);
        const Stopwatch stopwatch;
        params.limit = *limit.limit;
        // The entries are printed as they come; a split into millions of files keeps none of them.
        params.listFiles = false;
        EntryPrinter printer(context);
        const core::SplitResult result = core::runSplit(params, printer);
        if (result.error)
            return context.fail(core::kSplitErrorTitle, *result.error);
        context.out << "Extract file done. Time: " << stopwatch.elapsed() << '\n';
        return static_cast<int>(kExitOk);
    };
}

} // namespace quillmark::cli
