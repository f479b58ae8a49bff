// SPDX-License-Identifier: MIT
#include "core/digest.h"

#include "core/digest_library.h"
#include "core/input.h"
#include "core/item_set.h"
#include "core/output.h"

#include <openssl/evp.h>

#include <new>

namespace quillmark::core {

// Sha256 breaks out to the shared final return, so a value outside the three enumerators also gets
// "SHA-256" and the function always returns a name.
const char* digestName(DigestKind kind)
{
    switch (kind) {
    case DigestKind::Md5:
        return "MD5";
    case DigestKind::Sha1:
        return "SHA-1";
    case DigestKind::Sha256:
        break;
    }
    return "SHA-256";
}

// Each byte is two hex digits: MD5's 16 bytes give 32, SHA-1's 20 give 40, and SHA-256's 32 give
// 64.
std::optional<DigestKind> digestKindOfDigits(std::size_t digits)
{
    switch (digits) {
    case 32:
        return DigestKind::Md5;
    case 40:
        return DigestKind::Sha1;
    case 64:
        return DigestKind::Sha256;
    default:
        return std::nullopt;
    }
}

// An empty text passes because no character fails the test; digestListKind skips empty lines
// before calling it.
bool isHexDigits(std::string_view text)
{
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return false;
    }
    return true;
}

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only space and tab are dropped from either end, so any other byte stays part of the address and
// changes its digest.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The algorithms fetched once for the whole program: fetching them again for each digest costs more than the
// digest of an address.
const EVP_MD* algorithm(DigestKind kind)
{
    // The three fetches run on the first digest of any kind and are kept. If digestLibrary()
    // throws during this static initialisation, the static is not set up, and the next call tries
    // again.
    struct Fetched
    {
        EVP_MD* md5 = digestLibrary().fetch(nullptr, "MD5", nullptr);
        EVP_MD* sha1 = digestLibrary().fetch(nullptr, "SHA1", nullptr);
        EVP_MD* sha256 = digestLibrary().fetch(nullptr, "SHA256", nullptr);
    };
    static const Fetched fetched;
    const EVP_MD* md = kind == DigestKind::Md5 ? fetched.md5 : kind == DigestKind::Sha1 ? fetched.sha1 : fetched.sha256;
    if (md == nullptr)
        throw std::bad_alloc(); // the library fails only when it cannot allocate
    return md;
}

// One digest context for each thread, used again for every digest it makes.
struct DigestContext
{
    EVP_MD_CTX* context = digestLibrary().newContext();
    ~DigestContext() { digestLibrary().freeContext(context); }
    DigestContext() = default;
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
};
} // namespace

std::string_view normalizedAddress(std::string_view address, std::string& out)
{
    return foldAscii(trimmed(address), out);
}

std::string_view hexDigest(DigestKind kind, std::string_view bytes, std::string& out)
{
    // Because the context is thread_local, each thread gets its own on first use, so threads never
    // share one. A context that could not be allocated stays null, and every later digest on that
    // thread throws.
    thread_local DigestContext own;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const DigestLibrary& library = digestLibrary();
    // Each digest begins with init for the chosen algorithm, which sets the context up afresh, so
    // the previous digest leaves nothing behind.
    if (own.context == nullptr || library.init(own.context, algorithm(kind), nullptr) != 1
        || library.update(own.context, bytes.data(), bytes.size()) != 1
        || library.final(own.context, digest, &length) != 1)
        throw std::bad_alloc(); // the library fails only when it cannot allocate
    static constexpr char kDigits[] = "0123456789abcdef";
    // There are two digits per byte, so a 32-byte SHA-256 digest gives 64 characters; the old
    // contents of out are overwritten.
    out.resize(std::size_t(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first, so the byte 0xA7 becomes "a7".
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return out;
}

std::optional<DigestKind> digestListKind(std::string_view text)
{
    // A UTF-8 byte order mark at the start is skipped, so the first line is not taken for a
    // non-hex line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t digits = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        // Either CR or LF ends a line, so a CR LF pair leaves an empty line between them, which is
        // skipped like any blank line.
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(from, end - from));
        from = end + 1;
        if (line.empty())
            continue;
        // The first non-empty line fixes the length every other line must have; for example, a
        // 40-digit line after a 64-digit one rejects the list.
        if (digits == 0)
            digits = line.size();
        if (line.size() != digits || !isHexDigits(line))
            return std::nullopt;
    }
    // A list with no non-empty line leaves digits at 0, which matches no kind, and so does a
    // consistent but unmatched length such as 50.
    return digestKindOfDigits(digits);
}

std::optional<CheckFailure> checkHash(const HashParams& params, const FileLookup& exists)
{
    // The subject carries the path because this text does not name it.
    if (params.inputPath.empty())
        return CheckFailure { "Invalid path or file name.", kExclamation, kHashTitle, params.inputPath };
    if (!exists(params.inputPath))
        return CheckFailure { "Invalid path or file name .", kExclamation, kHashTitle, params.inputPath };
    return checkOutputNotInput(params.outputPath, { params.inputPath }, kHashTitle);
}

HashResult runHash(const HashParams& params, const RunContext& context)
{
    HashResult result;
    // While the output is written or closed, blamed points at the output path; otherwise it points
    // at the list. A failure without a file of its own, such as a shortage of memory, then names
    // the file in use when it happens.
    const std::string* blamed = &params.inputPath;
    result.error = guardedRun(blamed, [&] {
        InputFile input(params.inputPath);
        blamed = &params.outputPath;
        OutputFile output(params.outputPath);
        blamed = &params.inputPath;
        ItemReader reader(input);
        // The size is at least 1, so an empty list is divided by 1 rather than zero.
        const double length = static_cast<double>(std::max<std::int64_t>(input.size(), 1));
        std::string normal;
        std::string digest;
        std::string_view item;
        std::int64_t items = 0;
        while (reader.next(item)) {
            // Progress is reported every 4096 items, as the share of the list's bytes read,
            // because the total number of items is not known in advance.
            if (++items % 4096 == 0)
                context.percent(static_cast<double>(reader.position()) / length * 100.0);
            const std::string_view address = normalizedAddress(item, normal);
            // An item that is blank after trimming writes nothing and is not counted.
            if (address.empty())
                continue;
            blamed = &params.outputPath;
            output.writeLine(hexDigest(params.kind, address, digest));
            blamed = &params.inputPath;
            ++result.written;
        }
        // The input is closed while blame is still on it; blame then moves to the output for its
        // own close.
        input.close();
        blamed = &params.outputPath;
        output.close();
    });
    return result;
}

} // namespace quillmark::core
