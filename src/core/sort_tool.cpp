// SPDX-License-Identifier: MIT
#include "core/sort_tool.h"

#include "core/cleanup.h"
#include "core/input.h"
#include "core/merge.h"
#include "core/output.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmark::core {

std::string setOutputDir(const std::string& pathName)
{
    const std::size_t last = pathName.rfind('/');
    return last == std::string::npos ? std::string() : pathName.substr(0, last + 1);
}

bool isExistingDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SortWorkFiles sortWorkFiles(const std::string& outputText, const std::string& workingDirectory)
{
    SortWorkFiles files;
    const std::string folder = setOutputDir(outputText);
    files.sortFileName = outputText.substr(folder.size());
    if (!folder.empty() && folder.front() == '/') {
        files.directory = folder;
    } else {
        // A relative folder must still name the same place after the working directory has moved to it.
        files.directory = workingDirectory;
        if (files.directory.empty() || files.directory.back() != '/')
            files.directory += '/';
        files.directory += folder;
    }
    files.outputPath = files.directory + files.sortFileName;
    files.mergeListPath = files.directory + kMergeListName;
    files.dupListPath = files.directory + kDupListName;
    return files;
}

std::optional<CheckFailure> checkSort(const SortToolParams& params, const std::string& workingDirectory,
    const FileLookup& isFile, const FileLookup& isDirectory)
{
    const std::string folder = setOutputDir(params.outputText);
    if (!folder.empty() && !isDirectory(folder))
        return CheckFailure { "Invalid path for: " + params.outputText, kExclamation, kSortCheckTitle };
    if (params.inputs.empty())
        return CheckFailure { "You must add the files you want to sort.", kOkOnly, kSortCheckTitle };
    if (auto failure = checkInputsExist(params.inputs, isFile, kSortCheckTitle))
        return failure;
    const SortWorkFiles files = sortWorkFiles(params.outputText, workingDirectory);
    if (auto failure = checkOutputNotInput(files.outputPath, params.inputs, kSortCheckTitle))
        return failure;
    // "merglist.tmp" is created anew before the inputs are read, and the sorter writes "duplist.tmp".
    for (const std::string* work : { &files.mergeListPath, &files.dupListPath }) {
        if (inputSameAsOutput(*work, params.inputs))
            return CheckFailure { "A work file of the sort is one of the files to sort:\r" + *work, kExclamation,
                kSortCheckTitle };
    }
    // The work files are replaced by every run and deleted when the program ends: no place for the sorted list.
    // The output follows a link at its name; the work files are opened without following one.
    if (files.sortFileName == kMergeListName || files.sortFileName == kDupListName
        || sameWriteTarget(files.outputPath, true, files.mergeListPath, false)
        || sameWriteTarget(files.outputPath, true, files.dupListPath, false))
        return CheckFailure { "The output file cannot be a work file of the sort:\r" + params.outputText, kExclamation,
            kSortCheckTitle };
    return std::nullopt;
}

namespace {

// The merge work file, held for the run: opened without following a link at its name, locked against every
// other run of the tool, and only then emptied, so a second run into the same folder is refused instead of
// mixing its inputs with these. The lock goes with the descriptor: a file left by a run that was killed is
// taken over as usual.
class MergeList
{
public:
    explicit MergeList(std::string path)
        : m_path(std::move(path))
    {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throwErrno(m_path);
        struct stat info;
        if (::fstat(m_fd, &info) != 0)
            fail(std::error_code(errno, std::generic_category()));
        if (!S_ISREG(info.st_mode))
            fail(std::make_error_code(std::errc::operation_not_supported));
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                fail(make_error_code(ToolError::workFileInUse));
            if (errno != EINTR)
                fail(std::error_code(errno, std::generic_category()));
        }
        if (::ftruncate(m_fd, 0) != 0)
            fail(std::error_code(errno, std::generic_category()));
    }
    ~MergeList() { ::close(m_fd); }
    MergeList(const MergeList&) = delete;
    MergeList& operator=(const MergeList&) = delete;

    int descriptor() const { return m_fd; }
    const std::string& path() const { return m_path; }

private:
    [[noreturn]] void fail(std::error_code code)
    {
        ::close(m_fd);
        throw IoError(m_path, code);
    }

    std::string m_path;
    int m_fd = -1;
};

// The command line's work files, registered for removal by a signal while the run holds them and removed when
// it ends, before the lock is let go: another run may create them anew the moment it has gone.
class WorkFilesRemoval
{
public:
    WorkFilesRemoval(const SortWorkFiles& files, bool active)
        : m_files(files)
        , m_active(active)
    {
        if (m_active) {
            m_mergeList = registerCleanup(m_files.mergeListPath);
            m_dupList = registerCleanup(m_files.dupListPath);
        }
    }
    ~WorkFilesRemoval()
    {
        if (!m_active)
            return;
        unregisterCleanup(m_mergeList);
        unregisterCleanup(m_dupList);
        ::unlink(m_files.mergeListPath.c_str());
        ::unlink(m_files.dupListPath.c_str());
    }
    WorkFilesRemoval(const WorkFilesRemoval&) = delete;
    WorkFilesRemoval& operator=(const WorkFilesRemoval&) = delete;

private:
    const SortWorkFiles& m_files;
    bool m_active;
    std::uint64_t m_mergeList = 0;
    std::uint64_t m_dupList = 0;
};

// Every input's bytes in list order into the work file, copied as merge copies them (the kernel's copy where it
// will); percent() of the bytes joined against the inputs' sizes taken at the start, after each step.
void joinInputs(const std::vector<std::string>& inputs, MergeList& mergeList, const RunContext& context)
{
    std::int64_t total = 0;
    for (const auto& input : inputs) {
        struct stat info;
        if (::stat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += info.st_size;
    }
    std::vector<char> block(kReadBufferSize * 4);
    std::int64_t done = 0;
    for (const auto& path : inputs) {
        InputFile input(path);
        copyToDescriptor(input, mergeList.descriptor(), mergeList.path(), block, [&](std::size_t bytes) {
            done += static_cast<std::int64_t>(bytes);
            if (total > 0)
                context.percent(static_cast<double>(done) / static_cast<double>(total) * 100.0);
        });
        input.close();
    }
}

} // namespace

SortResult runSort(const WorkFileSortParams& params, const RunContext& context)
{
    SortResult result;
    result.error = guardedRun(params.files.mergeListPath, [&] {
        MergeList mergeList(params.files.mergeListPath);
        const WorkFilesRemoval removal(params.files, params.removeWorkFiles);
        const bool direct = params.readSingleInputDirectly && params.inputs.size() == 1;
        if (!direct)
            joinInputs(params.inputs, mergeList, context);
        context.step(&ProgressSink::inputsJoined);
        // What the sorter reads: the single input itself, or the work file through the locked descriptor, so that
        // what it reads is what this run wrote.
        const std::string& sortedPath = direct ? params.inputs.front() : params.files.mergeListPath;
        const int sortedDescriptor = direct ? -1 : mergeList.descriptor();
        ExternalSorterParams sorter;
        sorter.inputPath = sortedPath;
        sorter.inputDescriptor = sortedDescriptor;
        sorter.outputPath = params.files.outputPath;
        sorter.duplicatesPath = params.files.dupListPath;
        sorter.duplicatesKind = OutputKind::WorkFile;
        sorter.memoryBudget = params.memoryBudget;
        sorter.threads = params.threads;
        sorter.ignoreCase = params.ignoreCase;
        // The sorter's own steps are not shown; a stop reaches it all the same.
        const ExternalSorterResult sorted = runSorter(sorter, RunContext(nullProgress(), context.stop));
        result.written = sorted.written;
        result.duplicates = sorted.duplicates;
        if (sorted.error)
            throw IoError(*sorted.error);
    });
    return result;
}

} // namespace quillmark::core
