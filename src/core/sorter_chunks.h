// SPDX-License-Identifier: MIT
#pragma once

// The sorter's reading: the input in chunks of whole lines, held in large blocks of memory.

#include "core/input.h"

#include <cstddef>
#include <utility>

namespace quillmark::core::sorting {

// Offsets and lengths into one chunk's buffer are 32-bit, which keeps a record at 16 bytes.
inline constexpr std::size_t kMaxChunkBytes = (std::size_t(1) << 32) - 64;

// A large block straight from the kernel. Huge pages, where the system offers them on request, save most of
// the page faults of filling hundreds of megabytes.
class PageBlock
{
public:
    PageBlock() = default;
    explicit PageBlock(std::size_t bytes);
    ~PageBlock();
    PageBlock(PageBlock&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    PageBlock& operator=(PageBlock&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }

    char* data() const { return m_data; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Reads the input in chunks of whole lines that fit the budget. A UTF-8 byte-order mark at the very start is
// skipped; a line longer than the budget grows the chunk up to kMaxChunkBytes, and fails beyond.
class ChunkReader
{
public:
    // Without skipByteOrderMark, the bytes of a mark at the start are taken as the first line's.
    ChunkReader(InputFile& file, std::size_t dataLimit, bool skipByteOrderMark = true)
        : m_file(file)
        , m_limit(dataLimit)
        , m_first(skipByteOrderMark)
    {
    }

    // Makes the next chunk ready; false when the input is exhausted. data()[0, size()) then holds whole lines.
    bool next();
    const char* data() const { return m_buffer.data(); }
    std::size_t size() const { return m_complete; }
    // Only the first n bytes of the chunk were used; the rest comes again with the next chunk.
    void take(std::size_t n) { m_taken = n; }
    bool exhausted() const { return m_eof && m_taken == m_used; }

private:
    // Fills the buffer from the file, skipping a byte-order mark at the start; then keeps the whole lines, or
    // grows the buffer when it holds none. False when the buffer had to grow and must be filled again.
    bool fillAndCut();
    // Moves the bytes held into a new block of capacity bytes.
    void allocate(std::size_t capacity);

    InputFile& m_file;
    std::size_t m_limit;
    PageBlock m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::size_t m_complete = 0;
    std::size_t m_taken = 0;
    bool m_eof = false;
    bool m_first;
};

} // namespace quillmark::core::sorting
