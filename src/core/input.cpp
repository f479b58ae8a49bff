// SPDX-License-Identifier: MIT
#include "core/input.h"

#include "core/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::core {

namespace {
// The first of three bytes in [p, end), or end. Items are short, so one pass over 16 bytes at a time beats
// three memchr calls.
inline const char* findFirstOf(const char* p, const char* end, char a, char b, char c)
{
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    const __m128i wantC = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)), _mm_cmpeq_epi8(block, wantC));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b || *p == c)
            return p;
    }
    return end;
}
} // namespace

InputFile::InputFile(std::string path)
    : m_path(std::move(path))
{
    // Standard input is read through the descriptor the program was given, not opened anew: a file behind it is
    // then read from where the caller left it, and a socket works too.
    // A named pipe given as input on purpose is opened as a reader of a pipe should: waiting for its writer,
    // however late it comes, rather than reading nothing because none had come yet. Anything else is opened
    // with O_NONBLOCK, so that what only turns into a pipe meanwhile cannot hang the open; it is cleared again
    // for the reads.
    struct stat named;
    const bool pipe = ::stat(m_path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    if (m_path == kStandardInputPath)
        m_fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    else
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | (pipe ? 0 : O_NONBLOCK));
    if (m_fd < 0)
        throwErrno(m_path);
    struct stat info;
    if (::fstat(m_fd, &info) != 0) {
        const int saved = errno;
        ::close(m_fd);
        m_fd = -1;
        throw IoError(m_path, std::error_code(saved, std::generic_category()));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw IoError(m_path, std::make_error_code(std::errc::is_a_directory));
    }

    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    m_size = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

InputFile::InputFile(int descriptor, std::string path)
    : m_path(std::move(path))
    , m_fd(descriptor)
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        const int saved = errno;
        close();
        throw IoError(m_path, std::error_code(saved, std::generic_category()));
    }
    m_size = static_cast<std::int64_t>(info.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::size_t InputFile::read(char* buffer, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throwErrno(m_path);
    }
}

std::string readWholeFile(const std::string& path)
{
    InputFile file(path);
    std::string content;
    content.resize(static_cast<std::size_t>(file.size()));
    std::size_t filled = 0;
    while (filled < content.size()) {
        const std::size_t got = file.read(content.data() + filled, content.size() - filled);
        if (got == 0)
            break; // the file shrank since it was measured
        filled += got;
    }
    content.resize(filled);
    // A file that grew, or one with no size of its own (a pipe), is read to its end.
    char chunk[65536];
    for (;;) {
        const std::size_t got = file.read(chunk, sizeof chunk);
        if (got == 0)
            break;
        content.append(chunk, got);
    }
    return content;
}

void copyBlocks(InputFile& input, std::vector<char>& block, const std::function<void(std::string_view)>& write)
{
    if (block.empty())
        block.resize(1);
    for (;;) {
        const std::size_t got = input.read(block.data(), block.size());
        if (got == 0)
            return;
        write(std::string_view(block.data(), got));
    }
}

ByteBuffer::ByteBuffer(std::size_t size)
{
    resize(size);
}

ByteBuffer::~ByteBuffer()
{
    std::free(m_data);
}

void ByteBuffer::resize(std::size_t size)
{
    if (size <= m_size)
        return;
    char* grown = static_cast<char*>(std::realloc(m_data, size));
    if (grown == nullptr)
        throw std::bad_alloc();
    m_data = grown;
    m_size = size;
}

ReadBuffer::ReadBuffer(InputFile& file, std::size_t bufferSize)
    : m_file(file)
    , m_buffer(std::max<std::size_t>(bufferSize, 1))
{
}

bool ReadBuffer::fill()
{
    if (m_eof)
        return false;
    if (m_mark > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_mark, m_end - m_mark);
        m_base += static_cast<std::int64_t>(m_mark);
        m_pos -= m_mark;
        m_end -= m_mark;
        m_mark = 0;
    }
    m_blockEnd = 0; // the bytes move: the classified block is stale
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    const std::size_t got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

bool ReadBuffer::atEnd()
{
    if (m_pos < m_end)
        return false;
    m_mark = m_pos;
    return !fill();
}

void ReadBuffer::skipByteOrderMark()
{
    m_mark = m_pos;
    while (m_end - m_pos < 3 && fill()) { }
    if (m_end - m_pos >= 3 && std::memcmp(m_buffer.data() + m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3;
}

template <char A, char B, char C> inline std::size_t ReadBuffer::scanTo(std::size_t from)
{
    // Most items end within the bytes already read: that case stays on the fast path.
    const char* base = m_buffer.data();
    const auto stop = static_cast<std::size_t>(findFirstOf(base + from, base + m_end, A, B, C) - base);
    if (stop < m_end)
        return stop;
    return scanRefilling<A, B, C>();
}

template <char A, char B, char C> std::size_t ReadBuffer::scanRefilling()
{
    for (;;) {
        // The bytes up to m_end have been looked at; a refill may move them (and m_mark) to the buffer's start.
        const std::size_t scanned = m_end - m_mark;
        if (!fill())
            return m_end;
        const char* base = m_buffer.data();
        const std::size_t from = m_mark + scanned;
        const auto stop = static_cast<std::size_t>(findFirstOf(base + from, base + m_end, A, B, C) - base);
        if (stop < m_end)
            return stop;
    }
}

void ReadBuffer::consumeLineEnd()
{
    const char first = m_buffer[m_pos++];
    if (first != '\r')
        return;
    if (m_pos == m_end && !fill())
        return;
    if (m_buffer[m_pos] == '\n')
        ++m_pos;
}

inline std::size_t ReadBuffer::nextSpecial(std::size_t from)
{
    for (;;) {
        if (from >= m_end)
            return m_end;
        if (from < m_blockStart || from >= m_blockEnd) {
            const std::size_t n = std::min(kClassBlock, m_end - from);
            const char* bytes = m_buffer.data() + from;
            m_blockSpecial = n == kClassBlock ? m_special(bytes) : specialTail(m_special, bytes, n);
            m_blockStart = from;
            m_blockEnd = from + n;
        }
        const std::uint64_t bits = m_blockSpecial >> (from - m_blockStart);
        if (bits != 0)
            return from + static_cast<std::size_t>(__builtin_ctzll(bits));
        from = m_blockEnd;
    }
}

ItemReader::ItemReader(InputFile& file, std::size_t bufferSize)
    : ReadBuffer(file, bufferSize)
{
    skipByteOrderMark();
}

inline bool ItemReader::nextPlain(std::string_view& item)
{
    const std::size_t start = m_pos;
    const std::size_t stop = nextSpecial(start);
    if (stop == m_end)
        return false;
    const char end = m_buffer[stop];
    if (end == ' ' || end == '\t' || end == '"')
        return false;
    const bool afterComma = m_endedByComma;
    m_endedByComma = false;
    m_mark = start;
    m_pos = stop;
    consumeSeparator(); // may refill, moving the item's bytes
    item = { m_buffer.data() + m_mark, stop - start };
    m_quoted = false;
    m_wholeLine = !afterComma && !m_endedByComma;
    return true;
}

bool ItemReader::plainLineAhead()
{
    const std::size_t stop = nextSpecial(m_pos);
    return stop + 1 < m_end && m_buffer[stop] == '\r' && m_buffer[stop + 1] == '\n';
}

std::size_t ItemReader::plainLines(std::string_view& run, std::size_t most)
{
    // Where items are read one by one (a line of several, a quoted one), the first line alone is looked at.
    if (!plainLineAhead())
        return 0;
    const PlainLineRun found = findPlainLines(unread(), most, m_level);
    if (found.lines == 0)
        return 0;
    run = takePlainLines(found.bytes, found.lines);
    return found.lines;
}

std::string_view ItemReader::takePlainLines(std::size_t bytes, std::size_t lines)
{
    m_wholeLine = lines > 1 || !m_endedByComma;
    m_endedByComma = false;
    m_quoted = false;
    m_mark = m_pos;
    m_pos += bytes;
    return { m_buffer.data() + m_mark, bytes };
}

bool ItemReader::next(std::string_view& item)
{
    if (m_pos < m_end) {
        if (nextPlain(item))
            return true;
    }
    if (atEnd())
        return false;
    const bool afterComma = m_endedByComma;
    m_endedByComma = false;
    m_quoted = false;
    if (!skipBlanks())
        item = {};
    else if (m_buffer[m_pos] == '"')
        item = readQuoted();
    else
        item = readUnquoted();
    m_wholeLine = !afterComma && !m_quoted && !m_endedByComma;
    return true;
}

inline bool ItemReader::skipBlanks()
{
    m_mark = m_pos;
    for (;;) {
        if (m_pos == m_end) {
            m_mark = m_pos;
            if (!fill())
                return false;
        }
        const char c = m_buffer[m_pos];
        if (c != ' ' && c != '\t')
            return true;
        ++m_pos;
    }
}

inline std::string_view ItemReader::readQuoted()
{
    m_quoted = true;
    ++m_pos;
    m_mark = m_pos;
    m_pos = scanTo<'"', '\r', '\n'>(m_pos);
    const std::size_t textLength = m_pos - m_mark;
    if (m_pos < m_end && m_buffer[m_pos] == '"') {
        // Drop whatever follows the closing quote up to the comma or line end.
        m_pos = scanTo<',', '\r', '\n'>(m_pos + 1);
        consumeSeparator();
    } else if (m_pos < m_end) {
        consumeLineEnd(); // an unclosed quote ends with its line
    }
    return { m_buffer.data() + m_mark, textLength };
}

inline std::string_view ItemReader::readUnquoted()
{
    m_mark = m_pos;
    m_pos = scanTo<',', '\r', '\n'>(m_pos);
    std::size_t textEnd = m_pos;
    while (textEnd > m_mark && (m_buffer[textEnd - 1] == ' ' || m_buffer[textEnd - 1] == '\t'))
        --textEnd;
    const std::size_t textLength = textEnd - m_mark;
    consumeSeparator();
    return { m_buffer.data() + m_mark, textLength };
}

inline void ItemReader::consumeSeparator()
{
    if (m_pos == m_end)
        return;
    if (m_buffer[m_pos] == ',') {
        ++m_pos;
        m_endedByComma = true;
    } else {
        consumeLineEnd();
    }
}

LineReader::LineReader(InputFile& file, std::size_t bufferSize, ByteOrderMark mark)
    : ReadBuffer(file, bufferSize)
{
    if (mark == ByteOrderMark::Skip)
        skipByteOrderMark();
}

bool LineReader::next(std::string_view& line)
{
    if (atEnd())
        return false;
    m_mark = m_pos;
    m_pos = scanTo<'\r', '\n', '\n'>(m_pos);
    const std::size_t length = m_pos - m_mark;
    if (m_pos < m_end)
        consumeLineEnd();
    line = std::string_view(m_buffer.data() + m_mark, length);
    return true;
}

} // namespace quillmark::core
