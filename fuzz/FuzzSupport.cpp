// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

namespace quillmark::fuzz {

MemoryFile::MemoryFile(std::string_view bytes)
{
    // The memfd starts empty, and the loop writes every byte, retrying short writes. A write of 0
    // counts as failure, so the loop cannot spin forever.
    m_fd = ::memfd_create("quillmark-fuzz", 0);
    require(m_fd >= 0, "memfd_create");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        require(wrote > 0, "write");
        done += static_cast<std::size_t>(wrote);
    }
    // Opening this path opens the same in-memory file, which gives other code a name for it.
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile()
{
    ::close(m_fd);
}

// pread reads from byte 0 at explicit offsets, so the descriptor's own offset (left at the end by
// the constructor's writes) does not matter. It reads 64 KiB at a time until a read returns 0.
std::string MemoryFile::content() const
{
    std::string bytes;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(m_fd, chunk, sizeof chunk, at);
        require(got >= 0, "pread");
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    return bytes;
}

TempFolder::TempFolder()
{
    // Memory-backed when the system has it: some targets make thousands of small files.
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
        ? std::filesystem::path("/dev/shm")
        : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quillmark-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, hence the writable buffer; the finished name becomes
    // the folder's path.
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempFolder::names() const
{
    std::vector<std::string> found;
    // directory_iterator gives no set order, so the names are sorted before callers compare them
    // with an expected list.
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

void TempFolder::clear() const
{
    // Empties the folder but keeps it. Unlike the destructor, a failure here throws.
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        std::filesystem::remove_all(entry.path());
}

std::string readPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    require(static_cast<bool>(in), "open a written file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckedProgress::percent(double value)
{
    // Positions are 1-based, so a file of length 4 allows up to 5/4*100 = 125. Length 0 allows
    // only 0.
    const double most
        = m_length == 0 ? 0.0 : (static_cast<double>(m_length) + 1.0) / static_cast<double>(m_length) * 100.0;
    require(value >= 0.0 && value <= most, "percentage within what the length allows");
    require(value >= m_lastPercent, "percentage never goes down");
    m_lastPercent = value;
}

void CheckedProgress::count(std::int64_t value)
{
    // lastCount starts at -1, so a first count of 0 passes.
    require(value >= lastCount, "count never goes down");
    lastCount = value;
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        // abort makes the fuzzer record the input as a crash.
        std::abort();
    }
}

std::vector<std::string> crlfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        // "a\r\n\r\n" gives "a" and "". A tail without CR LF stops the run, and empty input gives
        // no lines.
        require(end != std::string::npos, "every written line ends in CR LF");
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

} // namespace quillmark::fuzz
