// SPDX-License-Identifier: MIT
// The command line's tools as one table, so every promise is held to all of them alike.
#pragma once

#include "CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillmark::test::tools {

using namespace quillmark;
using Arguments = std::vector<std::string>;
namespace fs = std::filesystem;

struct Files
{
    std::string input;
    std::string removeList; // Remove's second list
    std::string output; // Split: the folder and base name of its numbered files; Stats: its valid addresses, with
                        // the report beside them (output + ".report")
};

inline std::string parentOf(const std::string& path)
{
    const std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

inline std::string nameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

struct Tool
{
    std::string name;
    std::function<Arguments(const Files&)> arguments;
    bool writes = true; // Count writes nothing
    bool sorterProgram = false; // fsort: a program of its own

    // The file the run writes first: the output, or Split's first numbered file.
    std::string firstOutput(const std::string& output) const { return name == "split" ? output + "1.txt" : output; }

    test::CliOutcome run(const Files& files, bool asProcess = false) const
    {
        if (sorterProgram)
            return test::runBuiltProgram("fsort", arguments(files));
        return asProcess ? test::runCliProgram(arguments(files)) : test::runCli(arguments(files));
    }
};

// Positionals come after "--", so that a name starting with "-" is a name.
inline const std::vector<Tool>& tools()
{
    static const std::vector<Tool> all {
        { "remove",
            [](const Files& f) {
                return Arguments { "remove", "-o", f.output, "--", f.input, f.removeList };
            } },
        { "merge",
            [](const Files& f) {
                return Arguments { "merge", "-o", f.output, "--", f.input };
            } },
        { "extract",
            [](const Files& f) {
                return Arguments { "extract", "-k", "@", "-o", f.output, "--", f.input };
            } },
        { "un-extract",
            [](const Files& f) {
                return Arguments { "extract", "--un", "-k", "@", "-o", f.output, "--", f.input };
            } },
        { "split",
            [](const Files& f) {
                return Arguments { "split", "-n", "1000000", "-d", parentOf(f.output), "-b", nameOf(f.output), "--",
                    f.input };
            } },
        { "sort",
            [](const Files& f) {
                return Arguments { "sort", "-o", f.output, "--", f.input };
            } },
        { "retrieve mail",
            [](const Files& f) {
                return Arguments { "retrieve", "mail", "-o", f.output, "--", f.input };
            } },
        { "retrieve html",
            [](const Files& f) {
                return Arguments { "retrieve", "html", "-o", f.output, "--", f.input };
            } },
        { "retrieve bracket",
            [](const Files& f) {
                return Arguments { "retrieve", "bracket", "-o", f.output, "--", f.input };
            } },
        { "retrieve comma",
            [](const Files& f) {
                return Arguments { "retrieve", "comma", "-o", f.output, "--", f.input };
            } },
        { "stats",
            [](const Files& f) {
                return Arguments { "stats", "--valid", f.output, "--report", f.output + ".report", "--", f.input };
            } },
        { "count",
            [](const Files& f) {
                return Arguments { "count", "--", f.input };
            },
            false },
        { "fsort",
            [](const Files& f) {
                return Arguments { "/I=" + f.input, "/O=" + f.output, "/D=" + f.output + ".dup" };
            },
            true, true },
    };
    return all;
}

// A list that gives every tool something to write.
inline const std::string kList
    = "From: Ann <ann@example.com>\r\nReply-To: bob@example.org\r\n"
      "<a href=\"mailto:Carl@Example.NET\">carl</a>\r\ndave@example.net, erin@example.com\r\n"
      "dave@example.net\r\nno address here\r\n";
inline const std::string kRemoveList = "erin@example.com";

// The content hashes of some files, taken now, to compare with their hashes after a run.
class Unchanged
{
public:
    explicit Unchanged(std::vector<std::string> paths)
    {
        for (auto& path : paths)
            m_files.emplace_back(path, test::contentHash(path));
    }
    void verify(const std::string& context) const
    {
        for (const auto& [path, hash] : m_files)
            EXPECT_EQ(test::contentHash(path), hash) << context << ": " << path << " changed";
    }

private:
    std::vector<std::pair<std::string, std::uint64_t>> m_files;
};

inline std::string context(const Tool& tool, const std::string& row)
{
    return tool.name + ", " + row;
}

} // namespace quillmark::test::tools
