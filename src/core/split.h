// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/input.h"
#include "core/progress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// How the Split tool sees the folder it writes into. The real file system by default; tests stand in for folders
// that cannot be listed and for file systems that match names without regard to letter case.
struct SplitFolderView
{
    // The names in folder, or nothing when it cannot be listed.
    std::function<std::optional<std::vector<std::string>>(const std::string& folder)> list;
    // The identity of the file at path, links followed; 0, or the errno of the failed lookup.
    std::function<int(const std::string& path, FileIdentity& identity)> identify;
};
const SplitFolderView& realSplitFolderView();

// The Split tool: an address list copied item by item into numbered files of a fixed number of items each.
struct SplitParams
{
    std::string inputPath; // read item by item
    std::int32_t limit = 0; // items per file; 0 or less is never reached, so every item goes to file 1
    std::string baseName; // as typed; may be empty
    std::string folder; // where the numbered files go
    std::size_t readBufferSize = kReadBufferSize;
    // Whether the result lists every file; a caller that takes them from the progress sink's fileWritten() need
    // not keep them twice.
    bool listFiles = true;
    const SplitFolderView* view = &realSplitFolderView();
};

// One numbered file the run has finished: the items it holds and its path.
struct SplitFile
{
    std::int64_t count = 0;
    std::string path;
};

struct SplitResult
{
    std::vector<SplitFile> files; // in the order they were written, when the params ask for the list
    std::int64_t fileCount = 0;
    std::optional<RunError> error;
};

// The title of the Split window's check box, and of its run-time error box (the per-file number included).
// Designed titles: Split's boxes carry "Remove File" and "Extract File" on purpose; do not correct them.
inline constexpr const char* kSplitCheckTitle = "Remove File";
inline constexpr const char* kSplitErrorTitle = "Extract File";

// The default per-file text and base name.
inline constexpr const char* kSplitDefaultNumber = "10000";
inline constexpr const char* kSplitDefaultBase = "Spliter";

// The path of numbered file number: folder, a slash, the base name, the number in decimal digits, ".txt".
std::string splitFilePath(const std::string& folder, const std::string& baseName, std::int64_t number);

// A list entry: the count in digits, " addresses to ", the path ("4 addresses to /home/ann/Spliter3.txt").
std::string splitEntryText(const SplitFile& file);

// The checks before a run, in order: the input is an existing file; the input is none of the files in the folder
// the run would write (by identity: links, second names and names that the file system takes for the same
// regardless of letter case count), since that file would replace the input. A folder that cannot be listed
// passes here: the run itself checks every file it would replace. The base name and the number are not examined.
std::optional<CheckFailure> checkSplit(const SplitParams& params, const FileLookup& exists);

// The per-file text turned into the limit: a whole number, blanks around it and a sign allowed, that fits in 32
// bits. Either limit or failure (the error box's text) is set.
struct SplitLimit
{
    std::optional<std::int32_t> limit;
    std::string failure;
};
SplitLimit convertSplitLimit(std::string_view text);

// The run. Opens the input; each numbered file is started when its first item comes, so N items give
// ceil(N / limit) files and an empty input none. The files are written into a hidden folder of the run's own
// inside the folder, and only when the whole input has been read, and none of the names they will take is the
// input or a name that cannot be looked up, do they replace the files of their names, in order (links followed,
// permission bits kept). A base name holding a slash fails when its first file would be started. On failure the
// folder holds what it held before. Progress: percent() every 4096 items read, where the stop is checked (a
// stopped run, too, leaves the folder as it was); fileWritten() as each file takes its name.
SplitResult runSplit(const SplitParams& params, const RunContext& context = {});

} // namespace quillmark::core
