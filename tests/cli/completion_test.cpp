// SPDX-License-Identifier: MIT
// The bash completion made from the command line's own definition: it walks down nested subcommands, offers a
// node's own options, and completes each option's value as what it is (a file, a folder, or nothing).
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using quillmark::test::TempDir;

// Runs the completion function in a bash of its own for these words, the last one being completed, in folder,
// and returns what it offers, sorted, one per line.
std::string complete(const std::vector<std::string>& words, const std::string& folder)
{
    const std::string script = QUILLMARK_BIN_DIR "/../packaging/completions/quillmark-cli";
    const TempDir dir;
    const std::string outPath = dir.file("offers");
    const std::string program
        = "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1))"
          " && _quillmark_cli && printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort > \"$OFFERS\"";
    std::vector<std::string> arguments { "bash", "--norc", "--noprofile", "-c", program, "bash", folder, script };
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment { "OFFERS=" + outPath, "PATH=/usr/bin:/bin" };
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "bash", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return "(bash could not be started)";
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(bash failed)";
    return quillmark::test::readFile(outPath);
}

TEST(BashCompletion, OffersWhatEachPlaceTakes)
{
    const TempDir dir;
    std::filesystem::create_directory(dir.file("dfolder"));
    dir.write("dfile", "a@x\n");
    const struct
    {
        std::vector<std::string> words;
        const char* offers;
    } table[] = {
        { { "quillmark-cli", "re" }, "remove\nretrieve\n" },
        { { "quillmark-cli", "--v" }, "--version\n" },
        { { "quillmark-cli", "retrieve", "" }, "--help\n-h\nbracket\ncomma\nhtml\nmail\n" },
        { { "quillmark-cli", "retrieve", "mail", "--no" }, "--no-from\n--no-reply-to\n" },
        { { "quillmark-cli", "retrieve", "html", "-" }, "--addresses\n--help\n--output\n-h\n-o\n" },
        { { "quillmark-cli", "sort", "a", "--m" }, "--memory\n" },
        { { "quillmark-cli", "count", "d" }, "dfile\ndfolder\n" },
        { { "quillmark-cli", "merge", "dfile", "-o", "d" }, "dfile\ndfolder\n" },
        { { "quillmark-cli", "split", "-d", "d" }, "dfolder\n" },
        { { "quillmark-cli", "split", "-n", "" }, "\n" },
        { { "quillmark-cli", "extract", "-k", "d" }, "\n" },
        // A file named like a command is a file, not the command.
        { { "quillmark-cli", "count", "retrieve", "-" }, "--help\n-h\n" },
    };
    for (const auto& row : table) {
        std::string line;
        for (const auto& word : row.words)
            line += "[" + word + "]";
        SCOPED_TRACE(line);
        EXPECT_EQ(complete(row.words, dir.path()), row.offers);
    }
}

} // namespace
