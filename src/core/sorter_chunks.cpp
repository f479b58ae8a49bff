// SPDX-License-Identifier: MIT
#include "core/sorter_chunks.h"

#include "core/error.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace quillmark::core::sorting {

// The size is at least one byte, because mmap refuses a length of zero.
PageBlock::PageBlock(std::size_t bytes)
    : m_size(std::max<std::size_t>(bytes, 1))
{
    void* p = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only blocks of 8 MiB or more ask for huge pages; the advice is only a hint, so its result is
    // ignored.
    if (m_size >= (std::size_t(8) << 20))
        ::madvise(p, m_size, MADV_HUGEPAGE);
#endif
    m_data = static_cast<char*>(p);
}

PageBlock::~PageBlock()
{
    // A moved-from block holds null and unmaps nothing.
    if (m_data)
        ::munmap(m_data, m_size);
}

bool ChunkReader::next()
{
    // Bytes after those the sorter took move to the front and begin the next chunk: with m_used
    // 100 and m_taken 60, 40 bytes are left at offset 0.
    if (m_taken < m_used)
        std::memmove(m_buffer.data(), m_buffer.data() + m_taken, m_used - m_taken);
    m_used -= m_taken;
    m_taken = 0;
    m_complete = 0;
    if (m_eof && m_used == 0)
        return false;
    if (!m_buffer.data()) {
        // A file of known size gets a buffer no larger than it needs.
        const std::size_t want = m_file.size() > 0
            ? std::min<std::size_t>(m_limit, static_cast<std::size_t>(m_file.size()) + 1)
            : std::min<std::size_t>(m_limit, kReadBufferSize);
        // Sizing to the file size plus one lets a whole file fit in one fill, with a floor of 64
        // bytes: a 10-byte file gets a 64-byte buffer.
        allocate(std::max<std::size_t>(want, 64));
    }
    // A false result means the buffer grew or lost a byte-order mark, so it is filled again.
    while (!fillAndCut()) { }
    return m_complete > 0 || !m_eof || m_used > 0;
}

bool ChunkReader::fillAndCut()
{
    while (!m_eof && m_used < m_capacity) {
        const std::size_t got = m_file.read(m_buffer.data() + m_used, m_capacity - m_used);
        if (got == 0)
            m_eof = true;
        m_used += got;
    }
    if (m_first) {
        m_first = false;
        if (m_used >= 3 && std::memcmp(m_buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + 3, m_used - 3);
            m_used -= 3;
            return false; // refill the three bytes
        }
    }
    if (m_eof) {
        m_complete = m_used;
        return true;
    }
    // Scans back to the last CR or LF; the partial line after it waits for the next chunk.
    std::size_t end = m_used;
    while (end > 0 && m_buffer.data()[end - 1] != '\r' && m_buffer.data()[end - 1] != '\n')
        --end;
    if (end > 0) {
        m_complete = end;
        return true;
    }
    // One line longer than the buffer (or a buffer still smaller than the limit): grow it.
    if (m_capacity >= kMaxChunkBytes)
        throw IoError(m_file.path(), std::make_error_code(std::errc::file_too_large));
    allocate(std::min(kMaxChunkBytes, m_capacity * 2));
    return false;
}

void ChunkReader::allocate(std::size_t capacity)
{
    PageBlock bigger(capacity);
    if (m_used > 0)
        std::memcpy(bigger.data(), m_buffer.data(), m_used);
    // After the swap, bigger holds the old block and unmaps it when it goes out of scope.
    m_buffer = std::move(bigger);
    m_capacity = capacity;
}

} // namespace quillmark::core::sorting
