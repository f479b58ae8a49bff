// SPDX-License-Identifier: MIT
// fsort: sorts a list file and leaves out its duplicate lines.
//
//     fsort /I=merglist.tmp /O=sorted.txt /D=duplist.tmp /K=1,30 [/M=budget]
//
// Switches in any order; file names are taken relative to the working directory. Exit status 0 on success,
// 1 when the sort failed (the reason on standard error), 2 with the usage text for any other command line, and 2
// with the reason for files that cannot go together: /O and /D naming one file, or /D naming the input, under
// any of their names. /O may name the input: the input is read whole before the output replaces it.
// Ctrl-C, SIGTERM and SIGHUP end it with 128 + the signal's number, the old output and duplicates file as they
// were and no file of its own left behind.

#include "core/cleanup.h"
#include "core/files.h"
#include "core/sorter.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

using namespace quillmark::core;

namespace {

constexpr const char* kUsage
    = "usage: fsort /I=input /O=output /D=duplicates [/K=start,length] [/M=bytes[K|M|G]]\n"
      "  Sorts the lines of input by bytes start to start+length-1 (1-based, default 1,30), ties by the whole\n"
      "  line, in unsigned byte order. Writes every distinct line once to output and every further copy to\n"
      "  duplicates, lines ended CR LF; blank lines are dropped. /M sets the memory budget (default 64M, or a\n"
      "  quarter of the physical memory when that is less); above it, sorted runs go to temporary files beside\n"
      "  the output. /O may name the input (sorted in place); /D may name neither the output nor the input.\n";

std::optional<std::size_t> parseNumber(std::string_view text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<SortKey> parseKey(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto start = parseNumber(text.substr(0, comma));
    const auto length = parseNumber(text.substr(comma + 1));
    if (!start || !length || *start == 0)
        return std::nullopt;
    return SortKey { *start, *length };
}

std::optional<std::size_t> parseBudget(std::string_view text)
{
    std::size_t scale = 1;
    if (!text.empty()) {
        switch (std::toupper(static_cast<unsigned char>(text.back()))) {
        case 'K':
            scale = std::size_t(1) << 10;
            break;
        case 'M':
            scale = std::size_t(1) << 20;
            break;
        case 'G':
            scale = std::size_t(1) << 30;
            break;
        }
        if (scale != 1)
            text.remove_suffix(1);
    }
    const auto value = parseNumber(text);
    if (!value || *value == 0 || *value > SIZE_MAX / scale)
        return std::nullopt;
    return *value * scale;
}

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Files that cannot go together: a message naming them, or nothing.
std::optional<std::string> conflictingFiles(const ExternalSorterParams& params)
{
    if (sameWriteTarget(params.outputPath, true, params.duplicatesPath, true))
        return "the output file " + params.outputPath + " and the duplicates file " + params.duplicatesPath
            + " are the same file";
    if (isSameFile(params.duplicatesPath, params.inputPath))
        return "the duplicates file " + params.duplicatesPath + " is the input file " + params.inputPath;
    return std::nullopt;
}

// --help and --version stand alone and answer on standard output; a failed write there fails them.
int answerAlone(std::string_view argument)
{
    if (argument == "--help")
        std::fputs(kUsage, stdout);
    else if (argument == "--version")
        std::printf("fsort %s\n", QUILLMARK_VERSION);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::perror("fsort: standard output");
    return 1;
}

// The switches given so far: each may be given once.
struct GivenSwitches
{
    bool input = false;
    bool output = false;
    bool duplicates = false;
    bool key = false;
    bool budget = false;
};

// Marks a switch as given; false when it was given before.
bool once(bool& given)
{
    if (given)
        return false;
    given = true;
    return true;
}

// Takes the value of the switch /letter=value into params; false when the switch is unknown or repeated, or its
// value is malformed.
bool takeSwitch(char letter, std::string_view value, ExternalSorterParams& params, GivenSwitches& given)
{
    switch (letter) {
    case 'I':
        params.inputPath = value;
        return once(given.input);
    case 'O':
        params.outputPath = value;
        return once(given.output);
    case 'D':
        params.duplicatesPath = value;
        return once(given.duplicates);
    case 'K': {
        const auto key = parseKey(value);
        if (!key)
            return false;
        params.key = *key;
        return once(given.key);
    }
    case 'M': {
        const auto budget = parseBudget(value);
        if (!budget)
            return false;
        params.memoryBudget = *budget;
        return once(given.budget);
    }
    default:
        return false;
    }
}

// The sorter's parameters from the switches, or nothing when they are not a valid command line: each switch
// /X=value once, the input, output and duplicates files all named.
std::optional<ExternalSorterParams> parseSwitches(int argc, char** argv)
{
    ExternalSorterParams params;
    GivenSwitches given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.size() < 3 || argument[0] != '/' || argument[2] != '=')
            return std::nullopt;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
        if (!takeSwitch(letter, argument.substr(3), params, given))
            return std::nullopt;
    }
    if (!given.input || !given.output || !given.duplicates)
        return std::nullopt;
    return params;
}

} // namespace

int main(int argc, char** argv)
{
    installSignalCleanup();
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version"))
        return answerAlone(argv[1]);
    const std::optional<ExternalSorterParams> parsed = parseSwitches(argc, argv);
    if (!parsed)
        return usage();
    const ExternalSorterParams& params = *parsed;
    if (const auto conflict = conflictingFiles(params)) {
        std::fprintf(stderr, "fsort: %s\n", conflict->c_str());
        return 2;
    }

    // A device or a pipe has no end to sort up to (/dev/zero, /dev/urandom) or may never be written to: only
    // files are read. A missing input and a folder fail in the run with the system's text.
    struct stat info
    {
    };
    if (::stat(params.inputPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "fsort: %s: Not a regular file\n", params.inputPath.c_str());
        return 1;
    }

    const ExternalSorterResult result = runSorter(params);
    if (result.error) {
        std::fprintf(stderr, "fsort: %s\n", result.error->message().c_str());
        return 1;
    }
    return 0;
}
