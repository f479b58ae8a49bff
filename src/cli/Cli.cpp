// SPDX-License-Identifier: MIT
#include "cli/Cli.h"

#include "core/files.h"
#include "core/input.h"
#include "core/output.h"
#include "core/text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace quillmark::cli {

namespace {
struct Entry
{
    const char* name;
    const char* description;
    Setup setup;
};

// Every command, in the order of the help text.
const Entry kCommands[] = {
    { "remove", "Leave out of a list every address found in a remove list", setupRemove },
    { "merge", "Join several lists byte for byte into one file", setupMerge },
    { "extract", "Keep the addresses that contain a keyword, or those that do not", setupExtract },
    { "split", "Copy a list into numbered files of a fixed number of addresses", setupSplit },
    { "sort", "Sort lists into one list without duplicate addresses", setupSort },
    { "retrieve", "Collect addresses from a mail folder, an HTML page, text in <...> or comma-separated text",
        setupRetrieve },
    { "count", "Count the addresses of a list", setupCount },
    { "stats", "Count the valid, invalid and repeated addresses of lists and the addresses at each domain",
        setupStats },
    { "hash", "Write the digests of a list's addresses, to share a suppression list without the addresses", setupHash },
};

Runner setUp(const Entry& entry, CLI::App& app)
{
    Options options(*app.add_subcommand(entry.name, entry.description));
    return entry.setup(options);
}

// The window's message on one line: its line break becomes a blank (none after a blank).
std::string oneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        if (c != '\r')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// The number of single-byte edits that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}
} // namespace

Option Option::required()
{
    m_option->required();
    return *this;
}

Option Option::dashIsStandardInput()
{
    m_option->transform(
        [](const std::string& name) { return name == "-" ? std::string(core::kStandardInputPath) : name; }, "", "");
    return *this;
}

Option Option::dashIsStandardOutput()
{
    m_option->transform(
        [](const std::string& name) { return name == "-" ? std::string(core::kStandardOutputPath) : name; }, "", "");
    return *this;
}

Option Option::showDefault()
{
    m_option->capture_default_str();
    return *this;
}

Option Option::sizeWithUnit()
{
    m_option->transform(CLI::AsSizeValue(false))->check(CLI::PositiveNumber);
    return *this;
}

Option Options::add(const std::string& names, std::string& value, const std::string& description)
{
    return Option(m_app->add_option(names, value, description));
}

Option Options::add(const std::string& names, std::vector<std::string>& values, const std::string& description)
{
    return Option(m_app->add_option(names, values, description));
}

Option Options::add(const std::string& names, std::size_t& value, const std::string& description)
{
    return Option(m_app->add_option(names, value, description));
}

void Options::flag(const std::string& names, bool& value, const std::string& description)
{
    m_app->add_flag(names, value, description);
}

void Options::footer(const std::string& text)
{
    m_app->footer(text);
}

Options Options::subcommand(const std::string& name, const std::string& description)
{
    m_app->require_subcommand(1);
    return Options(*m_app->add_subcommand(name, description));
}

bool Options::parsed() const
{
    return m_app->parsed();
}

int Context::refuse(const core::CheckFailure& failure) const
{
    err << "quillmark-cli: ";
    if (!failure.subject.empty())
        err << failure.subject << ": ";
    err << oneLine(failure.text) << '\n';
    return kExitUsage;
}

int Context::fail(const std::string& title, const core::RunError& error) const
{
    err << "quillmark-cli: " << title << ": " << error.message() << '\n';
    return kExitRunFailed;
}

Context Context::forOutput(const std::string& outputPath) const
{
    if (outputPath == core::kStandardOutputPath)
        return Context { err, err, terminal };
    return *this;
}

bool isReadableInput(const std::string& path)
{
    if (core::isExistingFile(path))
        return true;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    // A terminal is a device, but as standard input it is what the user types.
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)
        || (path == core::kStandardInputPath && S_ISCHR(info.st_mode));
}

TerminalProgress::TerminalProgress(const Context& context, std::string label)
    : m_context(context)
    , m_label(std::move(label))
{
}

TerminalProgress::~TerminalProgress()
{
    finish();
}

void TerminalProgress::percent(double value)
{
    if (!m_context.terminal)
        return;
    const int whole = std::clamp(static_cast<int>(value), 0, 100);
    if (whole == m_shown)
        return;
    m_shown = whole;
    const int filled = whole * 30 / 100;
    m_context.err << '\r' << m_label << " [" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(30 - filled), ' ') << "] " << whole << "%" << std::flush;
    m_drawn = true;
}

void TerminalProgress::count(std::int64_t value)
{
    if (!m_context.terminal || value / 10000 == m_lastCount / 10000)
        return;
    m_lastCount = value;
    m_context.err << '\r' << m_label << ' ' << value << std::flush;
    m_drawn = true;
}

void TerminalProgress::showStep(const std::string& label)
{
    if (label.empty())
        return;
    m_label = label;
    m_shown = -1;
    if (m_context.terminal) {
        m_context.err << "\r\x1b[K" << m_label << " ..." << std::flush;
        m_drawn = true;
    }
}

void TerminalProgress::finish()
{
    if (m_drawn) {
        m_context.err << "\r\x1b[K" << std::flush;
        m_drawn = false;
    }
}

namespace {
std::int64_t nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

Stopwatch::Stopwatch()
    : m_start(nowSeconds())
{
}

std::string Stopwatch::elapsed() const
{
    return core::elapsedText(nowSeconds() - m_start);
}

namespace {
// "unknown command 'word'", with the nearest command's name when one is near enough.
void reportUnknownCommand(const std::string& word, std::ostream& err)
{
    std::string nearest;
    std::size_t best = word.size();
    for (const auto& entry : kCommands) {
        const std::size_t distance = editDistance(word, entry.name);
        if (distance < best) {
            best = distance;
            nearest = entry.name;
        }
    }
    err << "quillmark-cli: unknown command '" << word << "'";
    if (!nearest.empty() && best <= std::max<std::size_t>(2, word.size() / 3))
        err << "; did you mean '" << nearest << "'?";
    err << '\n';
}
} // namespace

namespace {

// How much of the command tree a run builds: every command with its options, or only the one named first on the
// command line (the others by name and description only, as the listing of commands shows them).
enum class Tree { Whole, Named };

// The command named by the first word, or nullptr.
const Entry* namedCommand(int argc, const char* const* argv)
{
    if (argc < 2)
        return nullptr;
    for (const auto& entry : kCommands) {
        if (std::strcmp(argv[1], entry.name) == 0)
            return &entry;
    }
    return nullptr;
}

// Adds every command to app, each with its options where the tree has it, and returns their runners in the table's
// order (an empty one for a command given by name and description only).
std::vector<Runner> addCommands(CLI::App& app, Tree tree, int argc, const char* const* argv)
{
    const Entry* named = tree == Tree::Named ? namedCommand(argc, argv) : nullptr;
    std::vector<Runner> runners;
    for (const auto& entry : kCommands) {
        if (tree == Tree::Whole || &entry == named) {
            runners.push_back(setUp(entry, app));
        } else {
            app.add_subcommand(entry.name, entry.description);
            runners.emplace_back();
        }
    }
    return runners;
}

// The whole tree's answer to a parse that did not end in a command to run: the help asked for, or the error.
int answerParseError(CLI::App& app, const CLI::ParseError& failure, int argc, const char* const* argv,
    std::ostream& out, std::ostream& err)
{
    // A subcommand's --help arrives here too, raised inside that subcommand.
    if (failure.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        for (auto* sub : app.get_subcommands())
            out << sub->help();
        if (app.get_subcommands().empty())
            out << app.help();
        return kExitOk;
    }
    // A first word that is no option and no command is a mistyped command: name the nearest one.
    if (argc > 1 && argv[1][0] != '-' && app.get_subcommands().empty()) {
        reportUnknownCommand(argv[1], err);
    } else {
        err << "quillmark-cli: " << failure.what() << '\n';
    }
    err << "Run 'quillmark-cli --help' for the commands.\n";
    return kExitUsage;
}

// Parses and runs with the tree asked for. A Named tree gives up (returns nullopt, having printed nothing) where
// the whole tree could answer otherwise: help, an error, or a command other than the one it built.
std::optional<int> parseAndRun(
    Tree tree, int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal)
{
    CLI::App app { "Quillmark: tools for lists of e-mail addresses kept in plain text files.", "quillmark-cli" };
    app.set_version_flag("--version", std::string("quillmark-cli ") + QUILLMARK_VERSION);
    app.require_subcommand(1);
    const std::vector<Runner> runners = addCommands(app, tree, argc, argv);
    const bool whole = tree == Tree::Whole;

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return kExitOk;
    } catch (const CLI::CallForHelp&) {
        if (!whole)
            return std::nullopt;
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        if (!whole)
            return std::nullopt;
        out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::ParseError& failure) {
        if (!whole)
            return std::nullopt;
        return answerParseError(app, failure, argc, argv, out, err);
    }

    const Context context { out, err, terminal };
    for (std::size_t index = 0; index < runners.size(); ++index) {
        if (app.get_subcommand(kCommands[index].name)->parsed())
            return runners[index] ? runners[index](context) : std::optional<int>();
    }
    return whole ? std::optional<int>(kExitUsage) : std::nullopt;
}

} // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal)
{
    // Building every command's options costs more than most runs of a small list: the command named first is
    // built alone, and the whole tree only where it is needed to answer (help and errors).
    if (const std::optional<int> status = parseAndRun(Tree::Named, argc, argv, out, err, terminal))
        return *status;
    return *parseAndRun(Tree::Whole, argc, argv, out, err, terminal);
}

void describe(CLI::App& app)
{
    for (const auto& entry : kCommands)
        setUp(entry, app);
}

} // namespace quillmark::cli
