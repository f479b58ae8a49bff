// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace quillmark::test {

// A fresh folder under the system's temporary folder, removed with everything in it when destroyed.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(std::string_view name) const;
    // Writes bytes to name (created anew) and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::string m_path;
};

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

// A 64-bit hash of a file's content (FNV-1a), read in blocks so that large files cost no memory; throws
// std::runtime_error when it cannot be read.
std::uint64_t contentHash(const std::string& path);

// How many descriptors this process holds open on files, folders and devices. The event and pipe descriptors of
// threads that a library keeps for later do not count.
int openFileDescriptors();

// Whether the file holds count bytes c followed by exactly ending; read in blocks, so that files of gibibytes
// cost no memory.
bool holdsRun(const std::string& path, char c, std::size_t count, std::string_view ending);

// The names in a folder, sorted.
std::set<std::string> folderEntries(const std::string& folder);

} // namespace quillmark::test
