// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillmark::core {

inline constexpr std::size_t kWriteBufferSize = 1 << 20;

// The name under which a run writes to the standard output it was given (appended to as the caller set it up,
// never truncated or opened anew).
inline constexpr const char* kStandardOutputPath = "/dev/stdout";

// How an output file reaches its name.
enum class OutputKind {
    // The bytes go to a new file beside the target (an unnamed one where the file system offers it, otherwise a
    // hidden named one) that replaces the target only when close() succeeds. Until then the target keeps its old
    // content, whatever happens to the run, even a kill. A symbolic link is followed: the file it names is
    // replaced, with the permission bits it had. A target that is not an ordinary file (a device, a FIFO) is
    // written in place.
    Replace,
    // Created anew in place (an existing file is truncated); a symbolic link in the last component is refused.
    // For the Sort tool's work files, which are the program's own and may be read while they are written.
    WorkFile,
};

// An output file written as raw bytes through a large buffer. Every failure throws IoError naming the path as
// given. close() finishes the file; the destructor of a file not closed drops what was written.
class OutputFile
{
public:
    explicit OutputFile(
        std::string path, std::size_t bufferSize = kWriteBufferSize, OutputKind kind = OutputKind::Replace);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return m_path; }
    void write(std::string_view bytes)
    {
        if (bytes.size() <= m_capacity - m_used) {
            std::char_traits<char>::copy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return;
        }
        writeBeyondBuffer(bytes);
    }
    // The item followed by CR LF.
    void writeLine(std::string_view item)
    {
        if (m_capacity - m_used >= item.size() + 2) {
            std::char_traits<char>::copy(m_buffer.get() + m_used, item.data(), item.size());
            m_used += item.size();
            m_buffer[m_used++] = '\r';
            m_buffer[m_used++] = '\n';
            return;
        }
        write(item);
        write("\r\n");
    }
    void flush();
    // Writes what is buffered and puts the file in place under its name. Throws IoError when that fails; the
    // target then keeps its old content.
    void close();
    // Drops what was written: the target keeps its old content. Never throws.
    void abandon() noexcept;
    int descriptor() const { return m_fd; }
    // Sets aside room for about bytes of output before they are written, when the file is written beside its
    // target. A replacement whose blocks are already allocated takes its name without the file system first
    // flushing every byte of it. close() cuts the file back to what was written. Refusal is no error.
    void reserve(std::int64_t bytes);

private:
    void openReplacement(const std::string& target);
    // A hidden named file beside target, for a file system without unnamed files; m_fd stays -1 (errno set) when
    // none can be made.
    void openNamedTemporary(const std::string& target);
    void writeAll(const char* data, std::size_t size);
    // write() of bytes that do not fit in what is left of the buffer: what is buffered goes out first, and bytes
    // as large as the buffer go out directly.
    void writeBeyondBuffer(std::string_view bytes);

    std::string m_path;
    int m_fd = -1;
    // Where the file goes on close(), and the named temporary file it is written as when the file system has no
    // unnamed files. Both empty when the file is written in place.
    std::string m_target;
    std::string m_temporary;
    std::uint64_t m_cleanupId = 0;
    bool m_reserved = false;
    // Left uninitialised: a tool that writes many files must not pay for clearing each buffer.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity;
    std::size_t m_used = 0;
};

// Writes every byte to the descriptor, however many calls it takes; throws IoError naming path when a write fails.
void writeAllTo(int fd, const char* data, std::size_t size, const std::string& path);

// The file a write to path lands in: path with every symbolic link along the way followed, a dangling one too
// (a link to a missing file names the file it would create). Throws IoError (ELOOP) for a loop of links.
std::string outputTarget(const std::string& path);

// Whether Replace outputs may use unnamed files where the file system offers them (the default). Off, they take
// the named way every file system has: the tests of that way turn it off.
void allowUnnamedFiles(bool allow);

// Whether a finished file may replace target, which shownPath names (throws IoError naming shownPath when not):
// a folder is not replaced, nor a file the user may not write.
void checkReplaceable(const std::string& shownPath, const std::string& target);

// Puts the finished file staged (a file of the run's own) in place under shownPath's target, in one step (the
// caller has made sure with checkReplaceable() that it may): links
// followed, the replaced file's permission bits kept, copied when the two are on different file systems. What is
// no ordinary file (a device, a FIFO) is written in place.
void replaceWith(const std::string& staged, const std::string& shownPath);

} // namespace quillmark::core
