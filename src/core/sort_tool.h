// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/progress.h"
#include "core/sorter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::core {

// The Sort and de-duplicate tool: the inputs, byte for byte in list order, go into the work file "merglist.tmp"
// in the output's folder; the sorter then writes its sorted lines without duplicates under the output name and
// every extra copy into "duplist.tmp" beside it.

// The title of the tool's check boxes, and of its run-time error box.
inline constexpr const char* kSortCheckTitle = "Sorting";
inline constexpr const char* kSortErrorTitle = "Sort File";
inline constexpr const char* kMergeListName = "merglist.tmp";
inline constexpr const char* kDupListName = "duplist.tmp";

// The folder part of pathName: the text up to and including its last "/", or "" when it holds none.
std::string setOutputDir(const std::string& pathName);

// True when path names an existing directory (links followed).
bool isExistingDirectory(const std::string& path);

// Where a run with this output text puts its files. directory is the output text's folder part made absolute
// against workingDirectory (an output text without "/" sorts into the working directory itself) and ends in "/".
struct SortWorkFiles
{
    std::string directory;
    std::string sortFileName; // the output text after its last "/"
    std::string outputPath; // directory + sortFileName
    std::string mergeListPath; // directory + "merglist.tmp"
    std::string dupListPath; // directory + "duplist.tmp"
};
SortWorkFiles sortWorkFiles(const std::string& outputText, const std::string& workingDirectory);

// The Sort tool's params as the user gives them, for the checks before a run.
struct SortToolParams
{
    std::string outputText; // the output path as typed
    std::vector<std::string> inputs; // in list order
};

// The checks before a run, in order: the output text's folder part names an existing directory ("" passes: the
// working directory); there is at least one input; each input is an existing file; then neither the output nor
// a work file of this run may be an input, and the output may not land on a work file (by its name, a second
// name of it, or a link to it, a dangling one too). The first failure, or nothing.
// isFile and isDirectory are the lookups of the caller (the window's platform, or the command line's own).
std::optional<CheckFailure> checkSort(const SortToolParams& params, const std::string& workingDirectory,
    const FileLookup& isFile, const FileLookup& isDirectory);

// The run: the inputs joined into the work file, which is then sorted into the output.
struct WorkFileSortParams
{
    std::vector<std::string> inputs;
    SortWorkFiles files;
    std::size_t memoryBudget = 0; // the sorter's, 0 for its default
    unsigned threads = 0;
    // The command line removes the work files when the run ends, and when a signal ends the program during the
    // run; the window keeps them until the program ends.
    bool removeWorkFiles = false;
    // Lines equal when their ASCII letters are lowered are duplicates: the first spelling in input order is kept
    // (and sorted as usual), every other goes to the duplicates file.
    bool ignoreCase = false;
    // With a single input, the sorter reads that input itself instead of its copy in "merglist.tmp" (which is then
    // still created, empty, and locked for the run): the command line's choice; the window keeps the work file.
    bool readSingleInputDirectly = false;
};

struct SortResult
{
    std::int64_t written = 0; // distinct lines in the output
    std::int64_t duplicates = 0; // lines in the duplicates file
    std::optional<RunError> error;
};

// The run: "merglist.tmp" created anew and filled with every input's bytes in list order, copied as merge copies
// (copyToDescriptor()), with percent() after each step; inputsJoined() once it is complete; then the sorter from
// "merglist.tmp" to the output and "duplist.tmp". Nothing is reported as done unless every step succeeded: the first
// failure stops the run and comes back as the error. The work files are opened without following a link at their names
// (a link there fails the run, naming the work file), and "merglist.tmp" is locked for the whole run before it is
// emptied: a second run into the same folder fails with ToolError::workFileInUse and leaves both work files alone. The
// sorted output replaces the old one only when the run succeeds. The stop is checked at each progress point, and by the
// sorter at its own. With readSingleInputDirectly and one input, nothing is copied: "merglist.tmp" stays empty and the
// sorter reads the input, which it never changes.
SortResult runSort(const WorkFileSortParams& params, const RunContext& context = {});

} // namespace quillmark::core
