// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::core {

// Suppression lists shared as digests: each address trimmed of blanks, its ASCII letters lowered, and hashed; the
// digest written as lower-case hexadecimal digits.
enum class DigestKind { Md5, Sha1, Sha256 };

// "MD5", "SHA-1", "SHA-256".
const char* digestName(DigestKind kind);
// The kind whose digest has this many hexadecimal digits (32, 40, 64), if any.
std::optional<DigestKind> digestKindOfDigits(std::size_t digits);
bool isHexDigits(std::string_view text);

// The address as it is hashed: blanks (space, tab) around it dropped, ASCII letters lowered.
std::string_view normalizedAddress(std::string_view address, std::string& out);
// The lower-case hexadecimal digest of bytes; out is replaced and returned.
std::string_view hexDigest(DigestKind kind, std::string_view bytes, std::string& out);

// What a remove list holds when every non-empty line is a digest of one kind (blanks around it allowed, digits
// of either case): that kind. Anything else (no digest at all, a line of another length or with other bytes, two
// digests on one line) gives nothing: the list is then an ordinary remove list.
std::optional<DigestKind> digestListKind(std::string_view text);

// The hash command: the digests of a list's items, in the normalised form, one per line.
struct HashParams
{
    std::string inputPath; // read item by item
    std::string outputPath; // created anew
    DigestKind kind = DigestKind::Sha256;
};

struct HashResult
{
    std::int64_t written = 0; // digests written (one per non-empty item)
    std::optional<RunError> error;
};

inline constexpr const char* kHashTitle = "Hash";

// The checks before a run: the list present and an existing file, the output not the list.
std::optional<CheckFailure> checkHash(const HashParams& params, const FileLookup& exists);
// The run; percent() of the list read, every few thousand items.
HashResult runHash(const HashParams& params, const RunContext& context = {});

} // namespace quillmark::core
