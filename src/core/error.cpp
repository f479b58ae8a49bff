// SPDX-License-Identifier: MIT
#include "core/error.h"

#include "core/progress.h"

#include <cerrno>
#include <new>

namespace quillmark::core {

// A stop names no file, so its text is returned on its own. An empty path gets a placeholder, so
// the message never begins with a colon.
std::string RunError::message() const
{
    std::string text = code.message();
    if (code == ToolError::stopped)
        return text;
    if (path.empty())
        return "(no file name): " + text;
    return path + ": " + text;
}

// Delegating to the other constructor means the runtime_error text is always RunError::message().
IoError::IoError(std::string path, std::error_code code)
    : IoError(RunError { std::move(path), code })
{
}

// The base is initialised before m_error, so error.message() runs before error is moved from.
IoError::IoError(RunError error)
    : std::runtime_error(error.message())
    , m_error(std::move(error))
{
}

const std::error_category& toolErrorCategory()
{
    // One static category object serves every code, and categories compare by identity, so equal
    // ToolError codes compare equal.
    static const struct : std::error_category
    {
        const char* name() const noexcept override { return "quillmark"; }
        std::string message(int value) const override
        {
            if (value == static_cast<int>(ToolError::outputIsInput))
                return "The output file is the same file as one of the input files";
            if (value == static_cast<int>(ToolError::workFileInUse))
                return "The work file is in use by another sort";
            if (value == static_cast<int>(ToolError::unexpectedFailure))
                return "The run stopped on an unexpected failure";
            if (value == static_cast<int>(ToolError::digestLibraryMissing))
                return "The digest library cannot be loaded (it comes with the package libssl3)";
            if (value == static_cast<int>(ToolError::stopped))
                return "Stopped";
            return "Unknown error";
        }
    } category;
    return category;
}

RunError currentRunError(const std::string& path)
{
    // This must be called inside a catch block; with no exception being handled, the bare throw
    // calls std::terminate.
    try {
        throw;
    } catch (const IoError& failure) {
        return failure.error();
    } catch (const StopRequested&) {
        return { {}, make_error_code(ToolError::stopped) };
    } catch (const std::bad_alloc&) {
        return { path, std::make_error_code(std::errc::not_enough_memory) };
    } catch (const std::length_error&) {
        return { path, std::make_error_code(std::errc::not_enough_memory) };
    } catch (const std::system_error& failure) {
        return { path, failure.code() };
    } catch (...) {
        // The catch-all comes last, so any exception the cases above do not match still becomes a
        // RunError instead of escaping.
        return { path, make_error_code(ToolError::unexpectedFailure) };
    }
}

void throwErrno(const std::string& path)
{
    // errno is read here, so this must be called straight after the failing call, before anything
    // else can change it.
    throw IoError(path, std::error_code(errno, std::generic_category()));
}

} // namespace quillmark::core
