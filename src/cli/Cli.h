// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/progress.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace quillmark::cli {

// Exit statuses: 0 success, 1 a failure during the run, 2 bad usage or a failed check.
enum ExitStatus : int {
    kExitOk = 0,
    kExitRunFailed = 1,
    kExitUsage = 2,
};

// Where a command writes, and whether standard error is a terminal (then it shows a progress bar).
struct Context
{
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;

    // A failed check: the program's name, the file it is about when the window's message does not name it, and
    // the window's message on one line. Returns kExitUsage.
    int refuse(const core::CheckFailure& failure) const;
    // A failure during the run: the program's name, the tool's error title and the system's description naming
    // the file. Returns kExitRunFailed.
    int fail(const std::string& title, const core::RunError& error) const;
    // The context of a command whose output is outputPath: when that is standard output, the captions go to
    // standard error, so standard output carries only the list.
    Context forOutput(const std::string& outputPath) const;
};

// The command line's check that an input can be read: an existing ordinary file, or a stream read once from
// front to back (a pipe, a process substitution, standard input). A folder or a device is no input.
bool isReadableInput(const std::string& path);

// A progress bar on standard error, redrawn only when the whole percentage changes; silent when not a terminal.
class TerminalProgress : public core::ProgressSink
{
public:
    TerminalProgress(const Context& context, std::string label);
    ~TerminalProgress() override;
    void percent(double value) override;
    void count(std::int64_t value) override;
    // The steps of a run the command line names: each label, when set, shows from its step on until the bar
    // moves.
    struct StepLabels
    {
        std::string readingRemoveList = {};
        std::string readingAddressList = {};
        std::string inputsJoined = {};
    };
    void labelSteps(StepLabels labels) { m_steps = std::move(labels); }
    void readingRemoveList() override { showStep(m_steps.readingRemoveList); }
    void readingSuppressionList(const char* digestName) override
    {
        if (!m_steps.readingRemoveList.empty())
            showStep(std::string("Reading ") + digestName + " suppression list");
    }
    void readingAddressList() override { showStep(m_steps.readingAddressList); }
    void inputsJoined() override { showStep(m_steps.inputsJoined); }
    void finish();

private:
    const Context& m_context;
    std::string m_label;
    int m_shown = -1;
    std::int64_t m_lastCount = -1;
    bool m_drawn = false;
    StepLabels m_steps;

    void showStep(const std::string& label);
};

// The elapsed-time caption's clock: whole seconds of the local time, taken at the start of a run.
class Stopwatch
{
public:
    Stopwatch();
    // "nn:ss" since the start.
    std::string elapsed() const;

private:
    std::int64_t m_start;
};

// One option or positional of a command, as declared; its settings chain.
class Option
{
public:
    explicit Option(CLI::Option* option)
        : m_option(option)
    {
    }
    Option required();
    // "-" as a list or text to read means standard input; as an output, standard output.
    Option dashIsStandardInput();
    Option dashIsStandardOutput();
    // The help text shows the value it starts with.
    Option showDefault();
    // A positive number of bytes, or one with a unit: 512K, 64M, 1G.
    Option sizeWithUnit();

private:
    CLI::Option* m_option;
};

// A command's options and positionals (names as "-o,--output", or "FILE" for a positional), as its help text
// shows them. The command line's parser stays inside Cli.cpp; the commands see only this.
class Options
{
public:
    explicit Options(CLI::App& app)
        : m_app(&app)
    {
    }
    Option add(const std::string& names, std::string& value, const std::string& description);
    Option add(const std::string& names, std::vector<std::string>& values, const std::string& description);
    Option add(const std::string& names, std::size_t& value, const std::string& description);
    void flag(const std::string& names, bool& value, const std::string& description);
    void footer(const std::string& text);
    // A command of this command's own: exactly one of them must be named.
    Options subcommand(const std::string& name, const std::string& description);
    // Whether the command line named this command.
    bool parsed() const;

private:
    CLI::App* m_app;
};

// A command's setup declares its options and returns what runs it.
using Runner = std::function<int(const Context&)>;
using Setup = Runner (*)(Options&);

// The commands, each in its cmd_*.cpp; Cli.cpp lists them with their names and descriptions.
Runner setupRemove(Options& options);
Runner setupMerge(Options& options);
Runner setupExtract(Options& options);
Runner setupSplit(Options& options);
Runner setupSort(Options& options);
Runner setupRetrieve(Options& options);
Runner setupCount(Options& options);
Runner setupStats(Options& options);
Runner setupHash(Options& options);

// Runs the command line in-process: parses argv, runs the chosen subcommand and returns the exit status.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);

// Adds every command, with its options, to app without running anything: the command tree that
// the shell completions and the manual page's check are made from.
void describe(CLI::App& app);

} // namespace quillmark::cli
