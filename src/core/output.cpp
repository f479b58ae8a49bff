// SPDX-License-Identifier: MIT
#include "core/output.h"

#include "core/cleanup.h"
#include "core/error.h"
#include "core/input.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark::core {

namespace {
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside target that no other run picks: hidden, saying whose it is and what it will become.
std::string temporaryName(const std::string& target)
{
    // The counter separates names made in one process within one clock tick; the process id in the
    // upper bits separates processes.
    static std::atomic<std::uint64_t> counter { 0 };
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t mix = (now ^ (static_cast<std::uint64_t>(::getpid()) << 32)) + (++counter * 0x9E3779B97F4A7C15ULL);
    mix ^= mix >> 29;
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (int i = 0; i < 8; ++i, mix /= 36)
        tag += digits[mix % 36];
    // Long names are cut so the temporary name still fits where the target's does.
    std::string base = baseOf(target).substr(0, 200);
    const std::string parent = parentOf(target);
    // A parent of "/" is dropped to avoid "//": "/tmp/out.txt" gives "/tmp/.out.txt.quillmark-"
    // and eight base-36 digits. Callers try another name when one is taken.
    return (parent == "/" ? "" : parent) + "/." + base + ".quillmark-" + tag;
}

// The replacement keeps the replaced file's permission bits and, where the system lets us, its owner.
void adoptAttributes(int fd, const struct stat& old)
{
    (void)::fchmod(fd, old.st_mode & 07777);
    // After a fchown the mode is set again, as a change of owner may clear the set-user-ID and
    // set-group-ID bits. Failures are ignored.
    struct stat made;
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) == 0)
            (void)::fchmod(fd, old.st_mode & 07777);
    }
}

// Errors by which open(O_TMPFILE) tells that unnamed files are not made there; any other error is
// a real failure.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

std::atomic<bool> unnamedFilesAllowed { true };

// Paths below these are the system's windows onto devices and other processes' files: written in place.
bool isSystemPath(const std::string& path)
{
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}
} // namespace

// Following the chain of links lets a replacement land on the file they end at, instead of turning
// a link into an ordinary file; more than 40 links throw.
std::string outputTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        // A missing path ends the chain too, so a dangling link yields the path it names, which is
        // then created.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // readlink() writes no terminating null; the string is cut to the length it returns.
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            return current;
        link.resize(static_cast<std::size_t>(length));
        // A relative link is read from the link's directory: "/home/u/out" linking to
        // "docs/out.txt" gives "/home/u/docs/out.txt".
        if (!link.empty() && link.front() != '/') {
            const std::string parent = parentOf(current);
            std::string joined = parent == "/" ? std::string() : parent;
            joined += '/';
            joined += link;
            link = std::move(joined);
        }
        current = std::move(link);
    }
    throw IoError(path, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

OutputFile::OutputFile(std::string path, std::size_t bufferSize, OutputKind kind)
    : m_path(std::move(path))
    , m_buffer(new char[bufferSize == 0 ? 1 : bufferSize])
    , m_capacity(bufferSize == 0 ? 1 : bufferSize)
{
    // A work file is truncated and written in place; O_NOFOLLOW makes a symbolic link at the path
    // fail.
    if (kind == OutputKind::WorkFile) {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throwErrno(m_path);
        return;
    }
    if (m_path == kStandardOutputPath) {
        m_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            throwErrno(m_path);
        return;
    }
    if (m_path.empty() || isSystemPath(m_path)) {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throwErrno(m_path);
        return;
    }
    openReplacement(outputTarget(m_path));
}

void OutputFile::openReplacement(const std::string& target)
{
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throwErrno(m_path);
    if (exists && S_ISDIR(old.st_mode))
        throw IoError(m_path, std::make_error_code(std::errc::is_a_directory));
    // A FIFO, device or other non-regular file is not replaced by rename but truncated and written
    // in place.
    if ((exists && !S_ISREG(old.st_mode)) || isSystemPath(target)) {
        m_fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throwErrno(m_path);
        return;
    }
    // A file the user may not write is not replaced behind its back, though its folder would allow it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throwErrno(m_path);

    const std::string parent = parentOf(target);
    // The unnamed file is made in the target's directory so close() can rename it over the target;
    // until close() gives it a name, a run that dies leaves nothing behind.
    m_fd = unnamedFilesAllowed ? ::open(parent.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    // Only when unnamed files are switched off or unsupported is a named temporary made; another
    // error, such as a denied directory, throws with its errno.
    if (m_fd < 0 && (!unnamedFilesAllowed || noUnnamedFiles(errno)))
        openNamedTemporary(target);
    if (m_fd < 0)
        throwErrno(m_path);
    m_target = target;
    if (exists)
        adoptAttributes(m_fd, old);
}

void OutputFile::openNamedTemporary(const std::string& target)
{
    // Up to 100 names, a new one only after EEXIST; any other error stops at once, its errno kept
    // for the caller.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = temporaryName(target);
        // Registered before it exists, so a signal never finds the name unregistered.
        m_cleanupId = registerCleanup(m_temporary);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            const int error = errno;
            unregisterCleanup(m_cleanupId);
            errno = error;
            if (error != EEXIST)
                break;
        }
    }
    // The last name tried was never created here, so abandon() must not unlink it.
    if (m_fd < 0)
        m_temporary.clear();
}

OutputFile::~OutputFile()
{
    // An output never closed is discarded: its temporary goes and the target is left as it was.
    abandon();
}

void OutputFile::abandon() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        unregisterCleanup(m_cleanupId);
        m_temporary.clear();
    }
    m_target.clear();
    m_used = 0;
}

void writeAllTo(int fd, const char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(path);
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void OutputFile::writeAll(const char* data, std::size_t size)
{
    writeAllTo(m_fd, data, size, m_path);
}

// Flushing first keeps the order; data at least a buffer long is written directly, shorter data
// starts the emptied buffer.
void OutputFile::writeBeyondBuffer(std::string_view bytes)
{
    flush();
    if (bytes.size() >= m_capacity) {
        writeAll(bytes.data(), bytes.size());
        return;
    }
    std::char_traits<char>::copy(m_buffer.get(), bytes.data(), bytes.size());
    m_used = bytes.size();
}

void OutputFile::flush()
{
    if (m_used == 0)
        return;
    // m_used is zeroed before writing, so a failed write leaves no bytes to be written twice.
    const std::size_t used = m_used;
    m_used = 0;
    writeAll(m_buffer.get(), used);
}

void OutputFile::reserve(std::int64_t bytes)
{
    if (m_fd < 0 || m_target.empty() || bytes <= 0)
        return;
    // Even a refused or partial allocation may have moved the end of the file: close() cuts it back either way.
    m_reserved = true;
    (void)::fallocate(m_fd, 0, 0, static_cast<off_t>(bytes));
}

void OutputFile::close()
{
    if (m_fd < 0)
        return;
    try {
        flush();
        if (m_reserved) {
            // All writes follow one another from offset 0, so the current offset is the end of the
            // data and truncating there drops the preallocated space beyond it.
            const off_t written = ::lseek(m_fd, 0, SEEK_CUR);
            if (written < 0 || ::ftruncate(m_fd, written) != 0)
                throwErrno(m_path);
        }
        if (m_target.empty()) {
            const int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0)
                throwErrno(m_path);
            return;
        }
        if (m_temporary.empty()) {
            // An unnamed file gets a temporary name first: rename() then replaces the target in one step.
            const std::string fdPath = "/proc/self/fd/" + std::to_string(m_fd);
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string name = temporaryName(m_target);
                // Registered before it exists, so a signal never finds the name unregistered.
                const std::uint64_t id = registerCleanup(name);
                // The /proc/self/fd path gives the unnamed file a name; linking the descriptor
                // itself by AT_EMPTY_PATH is tried when that fails.
                if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                    || ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                    m_temporary = std::move(name);
                    m_cleanupId = id;
                    break;
                }
                const int error = errno;
                unregisterCleanup(id);
                if (error != EEXIST)
                    throw IoError(m_path, std::error_code(error, std::generic_category()));
            }
            if (m_temporary.empty())
                throw IoError(m_path, std::make_error_code(std::errc::file_exists));
        }
        // Closing before the rename lets an error reported by close() stop the target from being
        // replaced.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throwErrno(m_path);
        // rename() replaces the target in one step: readers see the old file or the new one, never
        // a part.
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            throwErrno(m_path);
        unregisterCleanup(m_cleanupId);
        m_temporary.clear();
        m_target.clear();
    } catch (...) {
        // On any failure the temporary is removed and the target stays unchanged; the error goes
        // on to the caller.
        abandon();
        throw;
    }
}

void allowUnnamedFiles(bool allow)
{
    unnamedFilesAllowed = allow;
}

// The checks openReplacement() makes before opening: a missing target passes; a directory or a
// file the user may not write throws under shownPath.
void checkReplaceable(const std::string& shownPath, const std::string& target)
{
    struct stat old;
    if (::stat(target.c_str(), &old) != 0) {
        if (errno == ENOENT)
            return;
        throwErrno(shownPath);
    }
    if (S_ISDIR(old.st_mode))
        throw IoError(shownPath, std::make_error_code(std::errc::is_a_directory));
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throwErrno(shownPath);
}

void replaceWith(const std::string& staged, const std::string& shownPath)
{
    const std::string target = outputTarget(shownPath);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // What is no ordinary file (a device, a FIFO) takes the bytes in place, as a plain write would give them.
    if ((!exists || S_ISREG(old.st_mode)) && !isSystemPath(target)) {
        if (exists) {
            // The staged file takes the target's mode and owner before the rename; if it cannot be
            // opened it keeps its own.
            const int fd = ::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                adoptAttributes(fd, old);
                ::close(fd);
            }
        }
        if (::rename(staged.c_str(), target.c_str()) == 0)
            return;
        // Only a move across file systems (EXDEV) falls back to a copy; other rename failures
        // throw.
        if (errno != EXDEV)
            throwErrno(shownPath);
    }
    // OutputFile replaces a regular target through a temporary beside it and writes other files in
    // place.
    OutputFile copy(shownPath);
    InputFile source(staged);
    std::unique_ptr<char[]> block(new char[kWriteBufferSize]);
    while (const std::size_t got = source.read(block.get(), kWriteBufferSize))
        copy.write(std::string_view(block.get(), got));
    // The staged file is removed only after the copy is committed, so a failed copy leaves it.
    copy.close();
    ::unlink(staged.c_str());
}

} // namespace quillmark::core
