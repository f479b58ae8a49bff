// SPDX-License-Identifier: MIT
// The faults every layer's tests hold the tools to, in one table each: the engine's, the windows' and the command
// line's tests run the same cases and expect the same system texts.
#pragma once

#include "support/TempDir.h"

#include <functional>
#include <string>
#include <system_error>

namespace quillmark::test {

// An output the run cannot write, and the system's text that names it.
enum class OutputFault { FullDisk, PathThroughFile, Folder, NameTooLong };

struct OutputFaultCase
{
    OutputFault fault;
    const char* name;
    const char* text;
};

inline constexpr OutputFaultCase kOutputFaults[] = {
    { OutputFault::FullDisk, "output on a full disk", "No space left on device" },
    { OutputFault::PathThroughFile, "output path through a regular file", "Not a directory" },
    { OutputFault::Folder, "output that is a folder", "Is a directory" },
    { OutputFault::NameTooLong, "output name too long", "File name too long" },
};

// The case of that name; throws std::invalid_argument when there is none.
const OutputFaultCase& outputFault(const std::string& name);

// Sets the fault up in dir for a run that reads input (an existing file) and is to write "new.txt" there, and
// returns the output to name to the run. firstOutput gives the file a run writes first for an output it is
// named (Split's first numbered file); that file is the one made unwritable. Throws std::runtime_error when the
// fault cannot be set up.
std::string prepareOutputFault(OutputFault fault, const TempDir& dir, const std::string& input,
    const std::function<std::string(const std::string&)>& firstOutput);

// An input that was there at the check but is not at the run, or that is a folder: the error the run fails with.
enum class InputFault { Gone, Folder };

struct InputFaultCase
{
    InputFault fault;
    const char* name;
    std::errc code;
    const char* text;
};

inline constexpr InputFaultCase kInputFaults[] = {
    { InputFault::Gone, "input gone after the check", std::errc::no_such_file_or_directory,
        "No such file or directory" },
    { InputFault::Folder, "input that is a folder", std::errc::is_a_directory, "Is a directory" },
};

// The case of that fault.
const InputFaultCase& inputFault(InputFault fault);

// The input's path in dir: a name with no file, or a new folder.
std::string prepareInputFault(InputFault fault, const TempDir& dir);

// What is no file, and so is refused by the check as a missing file is, without being opened: a folder, a FIFO
// (which, opened, would hang the run), a device that never ends and one that is always empty.
enum class NotAFile { Folder, Fifo, EndlessDevice, EmptyDevice };

struct NotAFileCase
{
    NotAFile kind;
    const char* name;
};

inline constexpr NotAFileCase kNotFiles[] = {
    { NotAFile::Folder, "folder" },
    { NotAFile::Fifo, "fifo" },
    { NotAFile::EndlessDevice, "/dev/zero" },
    { NotAFile::EmptyDevice, "/dev/null" },
};

// The case of that name; throws std::invalid_argument when there is none.
const NotAFileCase& notAFile(const std::string& name);

// Its path: a folder or FIFO made in dir (once; a second call returns the same one), or the device.
std::string makeNotAFile(NotAFile kind, const TempDir& dir);

} // namespace quillmark::test
