// SPDX-License-Identifier: MIT
#pragma once

#include "core/byte_classes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::core {

// The default size of a reader's buffer. Readers grow their buffer beyond it for longer items.
inline constexpr std::size_t kReadBufferSize = 1 << 20;
// The read size of the tools that pass over each byte once and keep none: small enough that the bytes are still in
// the processor's cache when they are looked at after the copy out of the file.
inline constexpr std::size_t kStreamReadSize = 64 * 1024;

// The name under which a run reads the standard input it was given.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// An input file opened read-only. Opening a directory, a missing file or an unreadable file throws IoError;
// so does a failed read. The file is never written.
class InputFile
{
public:
    explicit InputFile(std::string path);
    // Takes over an open descriptor of an ordinary file and reads it from its start; path names it in errors.
    // The descriptor is closed with the file, also when this throws.
    InputFile(int descriptor, std::string path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return m_path; }
    // The length in bytes, taken when the file was opened.
    std::int64_t size() const { return m_size; }
    // Reads up to n bytes; 0 at the end of the file. Throws IoError on failure.
    std::size_t read(char* buffer, std::size_t n);
    int descriptor() const { return m_fd; }
    void close();

private:
    std::string m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Whole-file reading: every byte of the file, unchanged.
std::string readWholeFile(const std::string& path);

// The block copy of the tools that join files: input from where it stands to its end, read into block (at least
// one byte is made room for) and handed on one block at a time to write, so no file is ever held whole.
void copyBlocks(InputFile& input, std::vector<char>& block, const std::function<void(std::string_view)>& write);

// A buffered window over an input file, shared by the item and line readers.
// Bytes from mark() on stay in the buffer across refills, so a view of the current item stays valid.
// Bytes that grow in place without being cleared: a line of a gigabyte costs about a gigabyte, since new room
// is neither zero-filled nor, for large blocks, copied (the allocator remaps it).
class ByteBuffer
{
public:
    explicit ByteBuffer(std::size_t size);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    char& operator[](std::size_t i) { return m_data[i]; }
    char operator[](std::size_t i) const { return m_data[i]; }
    // Grows to size bytes, keeping the content; throws std::bad_alloc when there is no room.
    void resize(std::size_t size);

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

class ReadBuffer
{
public:
    ReadBuffer(InputFile& file, std::size_t bufferSize);

    // True when every byte of the file has been consumed.
    bool atEnd();
    // 1-based offset in the file of the next unread byte.
    std::int64_t position() const { return m_base + static_cast<std::int64_t>(m_pos) + 1; }
    // Skips a UTF-8 byte-order mark at the current place.
    void skipByteOrderMark();

protected:
    // Reads more bytes after m_end, keeping [m_mark, m_end). False at the end of the file.
    bool fill();
    // The refill-and-scan of every reader: the index of the first byte from index from on that is A, B or C,
    // reading more of the file while none is found (the bytes from m_mark on stay in the buffer); m_end when the
    // file ends first.
    template <char A, char B, char C> std::size_t scanTo(std::size_t from);
    // scanTo once the bytes up to m_end hold none of the three.
    template <char A, char B, char C> std::size_t scanRefilling();
    // Consumes the line end that starts at m_pos (CR LF, lone CR or lone LF).
    void consumeLineEnd();
    // The index of the first CR, LF, comma, double quote or blank from index from on, among the bytes already
    // read (no refill); m_end when there is none. Walks the masks of 64-byte blocks, kept until the next refill.
    std::size_t nextSpecial(std::size_t from);

    InputFile& m_file;
    ByteBuffer m_buffer;
    std::size_t m_mark = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::int64_t m_base = 0; // file offset of m_buffer[0]
    bool m_eof = false;
    // The block nextSpecial() classified last: bytes [m_blockStart, m_blockEnd), its special bytes' bits.
    SpecialBlock m_special = specialClassifier();
    ByteClassLevel m_level = byteClassLevel(); // the level of the runs of plain lines
    std::size_t m_blockStart = 0;
    std::size_t m_blockEnd = 0;
    std::uint64_t m_blockSpecial = 0;
};

// Item reading of an address list. One item:
//  - blanks (space, tab) before it are skipped;
//  - an item that starts with a double quote runs to the next double quote or the end of its line, whichever
//    comes first; its text is kept as it stands; text after the closing quote up to the next comma or line end
//    is dropped;
//  - any other item runs to the next comma or line end, with blanks at its end dropped; a double quote inside
//    it is an ordinary character;
//  - the comma or line end (CR LF, lone CR, lone LF) that ends the item is consumed.
// The end test comes before each read: an empty file gives no item, a blank line one empty item, "a," at the
// very end of the file only "a". A UTF-8 byte-order mark at the start of the file is skipped.
class ItemReader : public ReadBuffer
{
public:
    explicit ItemReader(InputFile& file, std::size_t bufferSize = kReadBufferSize);

    // The next item, or false at the end of the file. The view is valid until the next call.
    bool next(std::string_view& item);
    // True when the item read last was its line's only item and was not quoted: no comma before or after it.
    bool wholeLine() const { return m_wholeLine; }
    // Consumes up to most whole lines from the read position, among the bytes already read, each free of commas,
    // double quotes and blanks and ended by CR LF. Each such line is one item whose text is the line, so a tool
    // that writes items with CR LF may copy run (those lines, their CR LF included) unchanged. Returns how many
    // lines (items) it holds; 0 when the next item is no such line, or is not read yet: next() then reads it.
    // The view is valid until the next call of either.
    std::size_t plainLines(std::string_view& run, std::size_t most);
    // Whether a whole plain line (as plainLines() takes them) starts at the read position among the bytes already
    // read. Cheap where items are read one by one, so a tool may ask before it looks for a run in a pass of its own.
    bool plainLineAhead();
    // The bytes already read and not yet consumed, for a tool that finds its runs of plain lines itself (as
    // plainLines() defines them) in a pass of its own. Valid until the next call of next(), plainLines() or
    // takePlainLines().
    std::string_view unread() const { return { m_buffer.data() + m_pos, m_end - m_pos }; }
    // Consumes the first bytes of unread(), which hold lines whole plain lines (each ended by CR LF, free of
    // commas, double quotes and blanks) and nothing else, as plainLines() would have; returns them.
    std::string_view takePlainLines(std::size_t bytes, std::size_t lines);

private:
    // The item at m_pos when it is plain: it starts with no blank or double quote and ends, among the bytes
    // already read, at its first comma or line end, with no blank or quote before. False, with nothing
    // consumed, otherwise.
    bool nextPlain(std::string_view& item);
    // Skips the blanks before an item; false when the file ends in them (the item is then empty).
    bool skipBlanks();
    // The item that starts at the double quote at m_pos, and what follows it up to its end consumed.
    std::string_view readQuoted();
    // The item that starts at m_pos, its end consumed.
    std::string_view readUnquoted();
    // Consumes the comma or line end at m_pos, if any.
    void consumeSeparator();

    bool m_endedByComma = false;
    bool m_quoted = false;
    bool m_wholeLine = false;
};

// Whole-line reading: each line without its line end (CR LF, lone CR or lone LF), commas included.
// A last line without a line end is a line; a file ending in a line end gives no empty line after it.
// A UTF-8 byte-order mark at the start of the file is skipped, unless the file is known to hold only lines
// (a work file of this program, where those bytes are the start of a line).
enum class ByteOrderMark { Skip, Keep };
class LineReader : public ReadBuffer
{
public:
    explicit LineReader(
        InputFile& file, std::size_t bufferSize = kReadBufferSize, ByteOrderMark mark = ByteOrderMark::Skip);

    bool next(std::string_view& line);
};

} // namespace quillmark::core
