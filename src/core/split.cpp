// SPDX-License-Identifier: MIT
#include "core/split.h"

#include "core/cleanup.h"
#include "core/output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <stdlib.h>

namespace quillmark::core {

std::string splitFilePath(const std::string& folder, const std::string& baseName, std::int64_t number)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + baseName + std::to_string(number) + ".txt";
}

std::string splitEntryText(const SplitFile& file)
{
    return std::to_string(file.count) + " addresses to " + file.path;
}

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The number in name when name could be one the run writes, letter case aside (file systems that ignore it
// give a file of such a name to the run's name): base, a number as the run spells it (digits, no leading zero),
// ".txt". 0 otherwise. Only a hint of which names to look up: whether the file is the input is decided by
// identity.
std::int64_t numberOfSplitName(std::string_view name, std::string_view base)
{
    constexpr std::string_view suffix = ".txt";
    if (name.size() <= base.size() + suffix.size() || !sameLetters(name.substr(0, base.size()), base)
        || !sameLetters(name.substr(name.size() - suffix.size()), suffix))
        return 0;
    const std::string_view digits = name.substr(base.size(), name.size() - base.size() - suffix.size());
    if (digits.size() > 18 || digits.front() == '0')
        return 0;
    std::int64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder)
{
    DIR* handle = ::opendir(folder.empty() ? "." : folder.c_str());
    if (handle == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(handle))
        names.emplace_back(entry->d_name);
    const bool failed = errno != 0;
    ::closedir(handle);
    if (failed)
        return std::nullopt;
    return names;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

const SplitFolderView& realSplitFolderView()
{
    static const SplitFolderView view { listFolder, identifyFile };
    return view;
}

std::optional<CheckFailure> checkSplit(const SplitParams& params, const FileLookup& exists)
{
    if (!exists(params.inputPath))
        return CheckFailure { "Invalid path or file name for: \r" + params.inputPath, kExclamation, kSplitCheckTitle };

    const SplitFolderView& view = *params.view;
    FileIdentity input;
    if (view.identify(params.inputPath, input) != 0)
        return std::nullopt;
    const auto names = view.list(params.folder);
    if (!names)
        return std::nullopt;
    for (const auto& name : *names) {
        const std::int64_t number = numberOfSplitName(name, params.baseName);
        if (number == 0)
            continue;
        const std::string path = splitFilePath(params.folder, params.baseName, number);
        FileIdentity identity;
        if (view.identify(path, identity) == 0 && identity == input)
            return sameFileFailure(path, kSplitCheckTitle);
    }
    return std::nullopt;
}

SplitLimit convertSplitLimit(std::string_view text)
{
    const std::string quoted = "\"" + std::string(text) + "\".";
    std::string_view rest = text;
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return { std::nullopt, "Number Per File must be a whole number, not " + quoted };
    std::int64_t value = 0;
    for (const char c : rest) {
        value = value * 10 + (c - '0');
        if (value > std::int64_t { INT32_MAX } + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return { std::nullopt, "Number Per File is out of range: " + quoted };
    return { static_cast<std::int32_t>(value), {} };
}

namespace {

// The hidden folder a run writes its numbered files into before they take their names.
class StagingFolder
{
public:
    ~StagingFolder() { drop(); }

    bool exists() const { return !m_path.empty(); }
    // Creates the folder beside the numbered files; throws IoError naming firstFile when it cannot.
    void create(const std::string& folder, const std::string& baseName, const std::string& firstFile)
    {
        std::string pattern = folder;
        if (!pattern.empty() && pattern.back() != '/')
            pattern += '/';
        pattern += "." + baseName.substr(0, 100) + ".quillmark-split-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throwErrno(firstFile);
        m_path = std::move(pattern);
        m_cleanupId = registerCleanup(m_path, true);
    }
    std::string file(std::int64_t number) const { return m_path + "/" + std::to_string(number); }
    // The numbered file's own path for one of the folder's paths, so messages name what the user asked for.
    std::optional<std::int64_t> numberOf(const std::string& path) const
    {
        if (m_path.empty() || path.size() <= m_path.size() + 1 || path.compare(0, m_path.size() + 1, m_path + "/") != 0)
            return std::nullopt;
        return std::stoll(path.substr(m_path.size() + 1));
    }
    void drop() noexcept
    {
        if (m_path.empty())
            return;
        removeFolderOfFiles(m_path);
        unregisterCleanup(m_cleanupId);
        m_path.clear();
    }

private:
    std::string m_path;
    std::uint64_t m_cleanupId = 0;
};

// Every name the run will give a file is looked up before any file takes its name: none may be the input, and
// each must be one a file can be put under.
void checkNames(const SplitParams& params, std::int64_t files, const FileIdentity& input)
{
    for (std::int64_t number = 1; number <= files; ++number) {
        const std::string path = splitFilePath(params.folder, params.baseName, number);
        const std::string target = outputTarget(path);
        FileIdentity identity;
        const int failure = params.view->identify(target, identity);
        if (failure == ENOENT)
            continue;
        if (failure != 0)
            throw IoError(path, std::error_code(failure, std::generic_category()));
        if (identity == input)
            throw IoError(path, ToolError::outputIsInput);
        checkReplaceable(path, target);
    }
}

} // namespace

namespace {

// What the reading pass leaves in the staging folder: files 1 to files, the last holding lastCount items.
struct StagedFiles
{
    std::int64_t files = 0;
    std::int64_t lastCount = 0;
};

// Starts the next numbered file in the staging folder (creating the folder for the first).
void startFile(const SplitParams& params, StagingFolder& staging, StagedFiles& staged,
    std::optional<OutputFile>& output, std::size_t bufferSize)
{
    ++staged.files;
    // A slash would put the file outside the folder, or in a folder of that name.
    if (params.baseName.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        throw IoError(splitFilePath(params.folder, params.baseName, staged.files),
            std::make_error_code(std::errc::invalid_argument));
    if (!staging.exists())
        staging.create(params.folder, params.baseName, splitFilePath(params.folder, params.baseName, 1));
    output.emplace(staging.file(staged.files), bufferSize, OutputKind::WorkFile);
}

// The reading pass: every item of the input into the numbered files of the staging folder.
StagedFiles stageFiles(const SplitParams& params, const RunContext& context, InputFile& input, StagingFolder& staging)
{
    // A small limit makes many small files: a buffer to fit them spares clearing a large one for each.
    const std::size_t bufferSize = params.limit > 0
        ? std::clamp<std::size_t>(static_cast<std::size_t>(params.limit) * 64, 4096, kWriteBufferSize)
        : kWriteBufferSize;
    ItemReader reader(input, params.readBufferSize);
    std::optional<OutputFile> output;
    StagedFiles staged;
    std::int64_t count = 0;
    std::int64_t items = 0;
    std::string_view item;
    const auto limit = params.limit > 0 ? static_cast<std::int64_t>(params.limit) : INT64_MAX;
    for (;;) {
        // Within a file, runs of plain CR LF lines go straight from the read buffer to it: each is one item
        // that writeLine() would write back unchanged. A run stops where the file is full or the progress is due.
        std::int64_t added = 0;
        if (count > 0) {
            const auto most = std::min(limit - count, 4096 - (items & 4095));
            added = static_cast<std::int64_t>(reader.plainLines(item, static_cast<std::size_t>(most)));
            if (added > 0)
                output->write(item);
        }
        if (added == 0) {
            if (!reader.next(item))
                break;
            if (count == 0)
                startFile(params, staging, staged, output, bufferSize);
            output->writeLine(item);
            added = 1;
        }
        items += added;
        count += added;
        if ((items & 4095) == 0 && input.size() > 0)
            context.percent(static_cast<double>(reader.position()) / static_cast<double>(input.size()) * 100.0);
        if (count == limit) {
            output->close();
            output.reset();
            staged.lastCount = count;
            count = 0;
        }
    }
    input.close();
    if (count > 0) {
        output->close();
        staged.lastCount = count;
    }
    return staged;
}

} // namespace

SplitResult runSplit(const SplitParams& params, const RunContext& context)
{
    SplitResult result;
    StagingFolder staging;
    result.error = guardedRun(params.inputPath, [&] {
        InputFile input(params.inputPath);
        FileIdentity inputIdentity;
        if (const int failure = params.view->identify(params.inputPath, inputIdentity))
            throw IoError(params.inputPath, std::error_code(failure, std::generic_category()));
        const StagedFiles staged = stageFiles(params, context, input, staging);
        checkNames(params, staged.files, inputIdentity);
        // From here on the files take their names: a stop asked for now waits until all have.
        for (std::int64_t at = 1; at <= staged.files; ++at) {
            const SplitFile file { at == staged.files ? staged.lastCount : params.limit,
                splitFilePath(params.folder, params.baseName, at) };
            replaceWith(staging.file(at), file.path);
            ++result.fileCount;
            if (params.listFiles)
                result.files.push_back(file);
            context.progress.fileWritten(file);
        }
        staging.drop();
    });
    // A failure in the staging folder names the numbered file the user asked for.
    if (result.error) {
        if (const auto number = staging.numberOf(result.error->path))
            result.error->path = splitFilePath(params.folder, params.baseName, *number);
    }
    return result;
}

} // namespace quillmark::core
