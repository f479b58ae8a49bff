// SPDX-License-Identifier: MIT
#pragma once

#include "core/progress.h"
#include "support/Models.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::fuzz {

using model::modelItems;
using model::modelLines;
using ModelItem = model::Piece;

// A file in memory with a path that the engine can open; removed when destroyed.
class MemoryFile
{
public:
    explicit MemoryFile(std::string_view bytes = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return m_path; }
    std::string content() const;

private:
    int m_fd;
    std::string m_path;
};

// A folder of its own under the system's temporary folder, for engines that write files beside their output;
// emptied with clear() and removed with everything in it when destroyed.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> names() const; // sorted
    void clear() const;

private:
    std::string m_path;
};

// The whole content of a file by path; the run stops when it cannot be read.
std::string readPath(const std::string& path);

// Progress as an engine reports it: percentages (read position / length * 100, the position 1-based) never go
// down and stay within what the file's length allows; counts never go down.
class CheckedProgress : public core::ProgressSink
{
public:
    explicit CheckedProgress(std::size_t length)
        : m_length(length)
    {
    }
    void percent(double value) override;
    void count(std::int64_t value) override;
    std::int64_t lastCount = -1;

private:
    std::size_t m_length;
    double m_lastPercent = 0.0;
};

// Stops the run with a message when a check fails.
void require(bool condition, const char* what);

// The lines of a file this program wrote, each of which must end in CR LF.
std::vector<std::string> crlfLines(const std::string& bytes);

} // namespace quillmark::fuzz
