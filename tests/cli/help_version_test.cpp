// SPDX-License-Identifier: MIT
// --help and --version of the three programs: each answers on standard output with status 0, the desktop program
// without a display, all three name the same version, and a write that fails makes them fail. The manual page of
// quillmark-cli documents every command and option the command line has.
#include "CliRunner.h"
#include "cli/Cli.h"
#include "support/TempDir.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quillmark::test::CliOutcome;
using quillmark::test::ProcessSetup;
using quillmark::test::StartedProgram;

bool built(const std::string& program)
{
    return std::filesystem::exists(std::string(QUILLMARK_BIN_DIR) + "/" + program);
}

// The desktop program runs with no display to reach: anything that tried to open a window would abort.
class NoDisplay
{
public:
    NoDisplay()
    {
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~NoDisplay()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

CliOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments, ProcessSetup setup = {})
{
    const NoDisplay noDisplay;
    StartedProgram started(program, arguments, setup);
    return started.wait();
}

// The version in a --version line: its last word.
std::string versionIn(const std::string& line)
{
    std::smatch match;
    return std::regex_search(line, match, std::regex(R"(([0-9]+\.[0-9]+\.[0-9]+)\n$)")) ? match[1].str() : "";
}

TEST(HelpAndVersion, EveryProgramAnswersOnStandardOutput)
{
    const struct
    {
        const char* program;
        const char* argument;
        const char* start; // what standard output starts with
    } table[] = {
        { "quillmark-cli", "--help", "Quillmark: tools for lists of e-mail addresses" },
        { "quillmark-cli", "--version", "quillmark-cli " },
        { "fsort", "--help", "usage: fsort /I=input /O=output /D=duplicates" },
        { "fsort", "--version", "fsort " },
        { "quillmark", "--help", "Usage: quillmark [options]" },
        { "quillmark", "-h", "Usage: quillmark [options]" },
        { "quillmark", "--version", "Quillmark " },
        { "quillmark", "-v", "Quillmark " },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.program) + " " + row.argument);
        if (!built(row.program))
            continue; // the desktop program in a build without it
        const CliOutcome outcome = runProgram(row.program, { row.argument });
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind(row.start, 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(HelpAndVersion, ThreeProgramsOneVersion)
{
    if (!built("quillmark"))
        GTEST_SKIP() << "the desktop program is not built";
    // The desktop program's --version comes from the numbers its About window shows.
    const std::string desktop = versionIn(runProgram("quillmark", { "--version" }).out);
    ASSERT_NE(desktop, "");
    EXPECT_EQ(versionIn(runProgram("quillmark-cli", { "--version" }).out), desktop);
    EXPECT_EQ(versionIn(runProgram("fsort", { "--version" }).out), desktop);
}

TEST(HelpAndVersion, AFailedWriteFailsTheCommand)
{
    for (const char* program : { "quillmark-cli", "fsort", "quillmark" }) {
        if (!built(program))
            continue;
        for (const char* argument : { "--help", "--version" }) {
            SCOPED_TRACE(std::string(program) + " " + argument + " > /dev/full");
            ProcessSetup setup;
            setup.stdoutPath = "/dev/full";
            const CliOutcome outcome = runProgram(program, { argument }, setup);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_NE(outcome.err.find("standard output: No space left on device"), std::string::npos) << outcome.err;
        }
    }
}

// The manual page's sections: the text under each "# " or "## " heading, by heading.
std::map<std::string, std::string> manualSections(const std::string& text)
{
    std::map<std::string, std::string> sections;
    std::istringstream lines(text);
    std::string line, heading;
    while (std::getline(lines, line)) {
        if (line.rfind("# ", 0) == 0 || line.rfind("## ", 0) == 0)
            heading = line.substr(line.find(' ') + 1);
        else
            sections[heading] += line + "\n";
    }
    return sections;
}

void expectDocumented(const CLI::App& app, const std::string& path, const std::map<std::string, std::string>& sections)
{
    const std::string heading = path.empty() ? "OPTIONS" : path;
    const auto section = sections.find(heading);
    ASSERT_NE(section, sections.end()) << "no section for '" << heading << "'";
    // Each option has a paragraph of its own, under a line that starts with all its names: "*-o*, *--output*".
    for (const CLI::Option* option : app.get_options()) {
        if (!option->nonpositional() || (!path.empty() && option->get_lnames() == std::vector<std::string> { "help" }))
            continue; // positionals are named in the synopsis; --help is described once, for the whole program
        std::string term;
        for (const auto& name : option->get_snames())
            term += (term.empty() ? "*-" : ", *-") + name + "*";
        for (const auto& name : option->get_lnames())
            term += (term.empty() ? "*--" : ", *--") + name + "*";
        EXPECT_NE(("\n" + section->second).find("\n" + term), std::string::npos)
            << "no paragraph for " << term << " under '" << heading << "'";
    }
    for (const CLI::App* sub : const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; }))
        expectDocumented(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), sections);
}

TEST(ManualPage, DocumentsEveryCommandAndOption)
{
    const std::string source = std::string(QUILLMARK_FIXTURES_DIR) + "/../../packaging/man/quillmark-cli.1.scd";
    const auto sections = manualSections(quillmark::test::readFile(source));
    CLI::App app { "", "quillmark-cli" };
    app.set_version_flag("--version", "");
    quillmark::cli::describe(app);
    expectDocumented(app, "", sections);
}

} // namespace
