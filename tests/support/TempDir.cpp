// SPDX-License-Identifier: MIT
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace quillmark::test {

TempDir::TempDir()
{
    // mkdtemp needs a writable buffer whose name ends in six X characters, and it replaces them in
    // place. That is why pattern.data() is passed, and why pattern then holds the name of the
    // folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-test-XXXXXX").string();
    // A failed mkdtemp throws from the constructor, so a TempDir object never exists without its
    // folder.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing. A folder that is already gone,
    // or cannot be removed, is left as it is without a word.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::file(std::string_view name) const
{
    // This is plain string joining, and name is not checked. A name holding slashes therefore
    // points into subfolders, which write does not create.
    return m_path + "/" + std::string(name);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const
{
    const std::string path = file(name);
    // trunc makes a second write to the same name replace the first content instead of adding to
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both failures. A stream that failed to open is already in a
    // failed state, so write does nothing and the check throws.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies raw bytes, including whitespace and NUL, so an empty file gives
    // an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::uint64_t hashBytes(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) {
        // The cast to unsigned char keeps bytes above 0x7F from sign-extending into the high bits
        // before the xor. Each byte is xored first and multiplied second, in that order.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

std::uint64_t contentHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a offset basis
    // One block of 1 MiB is reused for every read, so memory stays the same whatever the file's
    // size.
    std::vector<char> block(1 << 20);
    // The last read comes up short and sets failbit, but gcount still counts its bytes, so the
    // second test hashes the tail. For a 2.5 MiB file the reads give 1 MiB, 1 MiB and 0.5 MiB,
    // then a read with gcount 0 ends the loop. An empty file hashes to the offset basis.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        hash = hashBytes(hash, std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    return hash;
}

int openFileDescriptors()
{
    int count = 0;
    // Each entry is a symbolic link to what the descriptor refers to. Only absolute paths are
    // counted, and a failed read_symlink gives an empty path, which is not counted. The iterator's
    // own descriptor on this folder is open while it runs and is counted too.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with('/'))
            ++count;
    }
    return count;
}

std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    // The iterator never yields "." or "..", and a folder that is missing throws. The set sorts
    // the names.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool holdsRun(const std::string& path, char c, std::size_t count, std::string_view ending)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const std::string expected(1 << 20, c);
    std::string block(1 << 20, '\0');
    bool same = true;
    // Compares count bytes in blocks of at most 1 MiB and stops at the first short read or
    // mismatch. For count = 2.5 MiB it compares 1 MiB, 1 MiB, then 0.5 MiB. With count 0 no bytes
    // are compared.
    for (std::size_t left = count; same && left > 0;) {
        const std::size_t want = std::min(left, block.size());
        same = std::fread(block.data(), 1, want, file) == want && std::memcmp(block.data(), expected.data(), want) == 0;
        left -= want;
    }
    // Whatever follows the run, up to one block, must equal ending exactly, so a byte too few or
    // too many gives false. A file that cannot be opened also gives false rather than throwing.
    const std::size_t tail = same ? std::fread(block.data(), 1, block.size(), file) : 0;
    std::fclose(file);
    return same && std::string_view(block.data(), tail) == ending;
}

} // namespace quillmark::test
