// SPDX-License-Identifier: MIT
#include "support/Faults.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark::test {

namespace fs = std::filesystem;

// Walks kOutputFaults comparing names exactly; an unknown name throws rather than falling back to
// some case.
const OutputFaultCase& outputFault(const std::string& name)
{
    for (const auto& fault : kOutputFaults) {
        if (name == fault.name)
            return fault;
    }
    throw std::invalid_argument("no output fault " + name);
}

std::string prepareOutputFault(OutputFault fault, const TempDir& dir, const std::string& input,
    const std::function<std::string(const std::string&)>& firstOutput)
{
    const std::string output = dir.file("new.txt");
    switch (fault) {
    case OutputFault::FullDisk:
        // The link stands at the first output's name, so the run's writes there go to /dev/full
        // and fail with no space. If that name already exists, symlink fails and this throws.
        if (::symlink("/dev/full", firstOutput(output).c_str()) != 0)
            throw std::runtime_error("cannot link " + firstOutput(output) + " to /dev/full");
        return output;
    case OutputFault::PathThroughFile:
        // input is an existing regular file, so a path through it fails as not a directory.
        return input + "/new.txt";
    case OutputFault::Folder:
        if (!fs::create_directory(firstOutput(output)))
            throw std::runtime_error("cannot make the folder " + firstOutput(output));
        return output;
    case OutputFault::NameTooLong:
        // 300 bytes is longer than the 255-byte name limit of common Linux file systems.
        return dir.file(std::string(300, 'n'));
    }
    throw std::invalid_argument("unknown output fault");
}

const InputFaultCase& inputFault(InputFault fault)
{
    for (const auto& known : kInputFaults) {
        if (known.fault == fault)
            return known;
    }
    throw std::invalid_argument("unknown input fault");
}

std::string prepareInputFault(InputFault fault, const TempDir& dir)
{
    // Nothing is made for Gone; the path names no file.
    if (fault == InputFault::Gone)
        return dir.file("gone.txt");
    const std::string folder = dir.file("folder");
    // An existing folder is not accepted here, so a second call in the same dir throws, unlike
    // makeNotAFile.
    if (!fs::create_directory(folder))
        throw std::runtime_error("cannot make the folder " + folder);
    return folder;
}

const NotAFileCase& notAFile(const std::string& name)
{
    for (const auto& kind : kNotFiles) {
        if (name == kind.name)
            return kind;
    }
    throw std::invalid_argument("no kind of non-file " + name);
}

std::string makeNotAFile(NotAFile kind, const TempDir& dir)
{
    switch (kind) {
    case NotAFile::Folder: {
        const std::string folder = dir.file("folder");
        // The error_code overload keeps create_directory from throwing, and a folder already there
        // is accepted, so a second call returns the same path.
        std::error_code failure;
        if (!fs::create_directory(folder, failure) && !fs::is_directory(folder))
            throw std::runtime_error("cannot make the folder " + folder);
        return folder;
    }
    case NotAFile::Fifo: {
        const std::string fifo = dir.file("pipe");
        // On a second call mkfifo fails because the name is taken, and is_fifo accepts that. Mode
        // 0600 is read and write for the owner only.
        if (::mkfifo(fifo.c_str(), 0600) != 0 && !fs::is_fifo(fifo))
            throw std::runtime_error("cannot make the FIFO " + fifo);
        return fifo;
    }
    case NotAFile::EndlessDevice:
        return "/dev/zero";
    case NotAFile::EmptyDevice:
        return "/dev/null";
    }
    throw std::invalid_argument("unknown kind of non-file");
}

} // namespace quillmark::test
