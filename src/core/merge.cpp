// SPDX-License-Identifier: MIT
#include "core/merge.h"

#include "core/files.h"
#include "core/input.h"
#include "core/output.h"

#include <algorithm>
#include <cerrno>
#include <sys/sendfile.h>
#include <unistd.h>
#include <vector>

namespace quillmark::core {

std::optional<CheckFailure> checkMerge(const MergeParams& params, const FileLookup& exists)
{
    if (params.inputs.empty())
        return CheckFailure { "Please add the files you want to merge.", kExclamation, kMergeListTitle };
    if (auto failure = checkInputsExist(params.inputs, exists, kMergePathTitle))
        return failure;
    return checkOutputNotInput(params.outputPath, params.inputs, kMergeListTitle);
}

namespace {

// Whether the kernel refused a copy of this kind between these two files, rather than failing it: the files are
// on different file systems, of a kind it does not copy (a pipe, a terminal), an output opened to append, or a
// kernel without the call.
bool refusedByKernel(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF
        || error == ESPIPE;
}

enum class KernelCopy { SendFile, CopyFileRange };

// Copies input from where it stands to its end into out by the kernel's call, step bytes a call, and tells
// copied() of each step. False when the kernel refused the call before the end: the files' offsets then stand
// after what was copied, and the caller copies the rest another way. Throws IoError on a failure.
bool copyInKernel(KernelCopy way, InputFile& input, int out, const std::string& outputPath, std::size_t step,
    const std::function<void(std::size_t)>& copied)
{
    for (;;) {
        const ssize_t done = way == KernelCopy::SendFile
            ? ::sendfile(out, input.descriptor(), nullptr, step)
            : ::copy_file_range(input.descriptor(), nullptr, out, nullptr, step, 0);
        if (done > 0) {
            copied(static_cast<std::size_t>(done));
            continue;
        }
        if (done == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (refusedByKernel(errno))
            return false;
        // Which side failed is not told; a read failure of a file that was opened is rare beside a full disk.
        throwErrno(outputPath);
    }
}

} // namespace

void copyToDescriptor(InputFile& input, int out, const std::string& outputPath, std::vector<char>& block,
    const std::function<void(std::size_t)>& copied)
{
    const std::size_t step = std::max<std::size_t>(block.size(), 1);
    // copy_file_range measured fastest file to file (bench/merge/RESULTS.md); sendfile also writes into a pipe.
    // A file that tells no size (a pipe, or one the system makes up as it is read, where the kernel's copy may
    // find nothing) is read.
    if (input.size() > 0
        && (copyInKernel(KernelCopy::CopyFileRange, input, out, outputPath, step, copied)
            || copyInKernel(KernelCopy::SendFile, input, out, outputPath, step, copied)))
        return;
    copyBlocks(input, block, [&](std::string_view bytes) {
        writeAllTo(out, bytes.data(), bytes.size(), outputPath);
        copied(bytes.size());
    });
}

MergeResult runMerge(const MergeParams& params, const RunContext& context)
{
    MergeResult result;
    result.error = guardedRun(params.outputPath, [&] {
        // Every block goes straight to the file, so the output needs no buffer of its own.
        OutputFile output(params.outputPath, 1);
        const std::int64_t total = totalSize(params.inputs);
        output.reserve(total);
        std::vector<char> block(std::max<std::size_t>(params.blockSize, 1));
        for (const auto& path : params.inputs) {
            InputFile input(path);
            copyToDescriptor(input, output.descriptor(), params.outputPath, block, [&](std::size_t bytes) {
                result.bytes += static_cast<std::int64_t>(bytes);
                if (total > 0)
                    context.percent(static_cast<double>(result.bytes) / static_cast<double>(total) * 100.0);
            });
            input.close();
        }
        output.close();
    });
    return result;
}

} // namespace quillmark::core
