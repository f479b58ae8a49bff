// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::core {

// The check the windows make before a run: the path names an existing ordinary file (a directory, a device,
// a FIFO or nothing at all do not count). Wildcard characters are ordinary characters.
bool isExistingFile(const std::string& path);

// How a check looks a path up; the windows pass the platform's lookup, the command line isExistingFile.
using FileLookup = std::function<bool(const std::string&)>;

// What makes a file the same file under any of its names.
struct FileIdentity
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path, links followed: 0, or the errno of the failed lookup.
int identifyFile(const std::string& path, FileIdentity& identity);

// True when a and b name the same existing file, whatever the names (links, relative paths, hard links).
bool isSameFile(const std::string& a, const std::string& b);

// True when a write under a and a write under b land in the same file: the same existing file (by identity), or,
// for a file not made yet, the same name in the same folder (by the folder's identity). followA and followB say
// whether a write under that name follows a symbolic link at it (an output does, a dangling link to the file
// it would create too) or lands on the name itself (a work file, opened without following a link).
bool sameWriteTarget(const std::string& a, bool followA, const std::string& b, bool followB);

// The sum of the sizes of those of paths that are ordinary files (for the bar of a run over several files).
std::int64_t totalSize(const std::vector<std::string>& paths);

// The first of inputs that is the same file as output, if any. Writing that output would truncate the input
// before it is read.
std::optional<std::string> inputSameAsOutput(const std::string& output, const std::vector<std::string>& inputs);

} // namespace quillmark::core
