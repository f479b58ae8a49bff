#include "core/error.h"

#include <cerrno>

namespace quillmark::core {

std::string RunError::message() const
{
    std::string text = code.message();
    if (path.empty())
        return "(no file name): " + text;
    return path + ": " + text;
}

IoError::IoError(std::string path, std::error_code code)
    : IoError(RunError { std::move(path), code })
{
}

IoError::IoError(RunError error)
    : std::runtime_error(error.message())
    , m_error(std::move(error))
{
}

const std::error_category& toolErrorCategory()
{
    static const struct : std::error_category
    {
        const char* name() const noexcept override { return "quillmark"; }
        std::string message(int value) const override
        {
            if (value == static_cast<int>(ToolError::outputIsInput))
                return "The output file is the same file as one of the input files";
            return "Unknown error";
        }
    } category;
    return category;
}

void throwErrno(const std::string& path)
{
    throw IoError(path, std::error_code(errno, std::generic_category()));
}

} // namespace quillmark::core
