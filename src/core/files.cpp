// SPDX-License-Identifier: MIT
#include "core/files.h"

#include "core/error.h"
#include "core/output.h"

#include <cerrno>
#include <sys/stat.h>

namespace quillmark::core {

bool isExistingFile(const std::string& path)
{
    // An empty name is rejected before stat, which would fail on it anyway.
    if (path.empty())
        return false;
    struct stat info;
    // stat follows symbolic links, so a link to an ordinary file counts, while a dangling link or
    // a link to a directory does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int identifyFile(const std::string& path, FileIdentity& identity)
{
    struct stat info;
    // On failure identity is left as it was and the errno is the result.
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    identity = { static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino) };
    return 0;
}

bool isSameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat first, second;
    // A name that does not exist makes the answer false, so two missing paths never count as the
    // same file.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

FileIdentity identityOf(const struct stat& info)
{
    return { static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino) };
}

// Where a write under path lands: the file when it exists, and the folder and name it has there.
struct Landing
{
    std::optional<FileIdentity> file;
    FileIdentity folder;
    std::string name;
};

std::optional<Landing> landingOf(const std::string& path, bool followLink)
{
    if (path.empty())
        return std::nullopt;
    std::string target = path;
    if (followLink) {
        try {
            // outputTarget throws IoError on a loop of links.
            target = outputTarget(path);
        } catch (const IoError&) {
            return std::nullopt; // a loop of links: no write lands anywhere
        }
    }
    Landing landing;
    struct stat info;
    // Without following, lstat gives the link's own identity, so a work file opened without
    // following a link is told apart from its target.
    if ((followLink ? ::stat(target.c_str(), &info) : ::lstat(target.c_str(), &info)) == 0)
        landing.file = identityOf(info);
    const auto slash = target.rfind('/');
    // For example, "out.txt" lands in "." as "out.txt", "/a" in "/" as "a", and "dir/x" in "dir"
    // as "x".
    const std::string folder
        = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash));
    landing.name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (::stat(folder.c_str(), &info) != 0)
        return landing.file ? std::optional<Landing>(landing) : std::nullopt;
    landing.folder = identityOf(info);
    return landing;
}

} // namespace

bool sameWriteTarget(const std::string& a, bool followA, const std::string& b, bool followB)
{
    const auto first = landingOf(a, followA);
    const auto second = landingOf(b, followB);
    if (!first || !second)
        return false;
    // If only one side exists, the optionals differ, so the answer is false.
    if (first->file || second->file)
        return first->file == second->file;
    // Neither file is made yet, so the names are compared byte for byte within folders of the same
    // identity.
    return first->folder == second->folder && first->name == second->name;
}

std::optional<std::string> inputSameAsOutput(const std::string& output, const std::vector<std::string>& inputs)
{
    for (const auto& input : inputs) {
        if (isSameFile(output, input))
            return input;
    }
    return std::nullopt;
}

std::int64_t totalSize(const std::vector<std::string>& paths)
{
    std::int64_t total = 0;
    for (const auto& path : paths) {
        struct stat info;
        // Missing files and anything that is not an ordinary file add nothing.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += info.st_size;
    }
    return total;
}

} // namespace quillmark::core
