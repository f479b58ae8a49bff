// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace quillmark::core {

// A failure while a run reads or writes a file: the file's path and the system's error.
// message() is the text the windows show in their error box and the command line prints.
struct RunError
{
    std::string path;
    std::error_code code;

    // "path: the system's text"; a stopped run says "Stopped" alone, since no file is at fault.
    std::string message() const;
};

// Thrown by the readers and writers; every engine catches it and hands back a RunError.
class IoError : public std::runtime_error
{
public:
    IoError(std::string path, std::error_code code);
    explicit IoError(RunError error);

    const RunError& error() const { return m_error; }

private:
    RunError m_error;
};

// Failures of the tools' own rules, as error codes beside the system's.
enum class ToolError {
    outputIsInput = 1, // the file a run would replace is one of its inputs
    workFileInUse = 2, // another run of the Sort tool holds the work file
    unexpectedFailure = 3, // a failure that is none of the above (a library's exception the run did not expect)
    stopped = 4, // the caller asked the run to stop
    digestLibraryMissing = 5, // the library that makes the digests of a suppression list cannot be loaded
};
const std::error_category& toolErrorCategory();
inline std::error_code make_error_code(ToolError error)
{
    return { static_cast<int>(error), toolErrorCategory() };
}

// Inside a catch block: the failure being handled as a RunError. An IoError gives its own; a stop request gives
// ToolError::stopped; a shortage of memory, a system error (such as a thread that could not be started) and
// anything else give their code for path.
RunError currentRunError(const std::string& path);

// The one frame of every run: body runs, and whatever it throws becomes the run's error value (see
// currentRunError). A failure that names no file of its own (memory, a thread) names *blamed as it stands when
// the failure comes, so a run that moves from file to file points blamed at the one it is busy with.
template <class Body> std::optional<RunError> guardedRun(const std::string* const& blamed, Body&& body) noexcept
{
    try {
        body();
        return std::nullopt;
    } catch (...) {
        return currentRunError(*blamed);
    }
}
// The same for a run that always blames one file.
template <class Body> std::optional<RunError> guardedRun(const std::string& blamed, Body&& body) noexcept
{
    const std::string* const path = &blamed;
    return guardedRun(path, std::forward<Body>(body));
}

// Throws IoError for path with the current errno.
[[noreturn]] void throwErrno(const std::string& path);

} // namespace quillmark::core

template <> struct std::is_error_code_enum<quillmark::core::ToolError> : std::true_type
{
};
