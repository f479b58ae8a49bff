// SPDX-License-Identifier: MIT
// What the tests of the 64-byte scanning share: the classification levels to run each case at, and random lists
// rich in the bytes the item rules care about.
#pragma once

#include "core/byte_classes.h"

#include <random>
#include <string>
#include <vector>

namespace quillmark::test {

// Readers made while it lives classify at the given level (taken down to the best the processor has).
class ByteClassLevelScope
{
public:
    explicit ByteClassLevelScope(core::ByteClassLevel level)
        : m_old(core::byteClassLevel())
    {
        core::setByteClassLevel(level);
    }
    ~ByteClassLevelScope() { core::setByteClassLevel(m_old); }
    ByteClassLevelScope(const ByteClassLevelScope&) = delete;
    ByteClassLevelScope& operator=(const ByteClassLevelScope&) = delete;

private:
    core::ByteClassLevel m_old;
};

inline const std::vector<core::ByteClassLevel>& byteClassLevels()
{
    static const std::vector<core::ByteClassLevel> levels
        = { core::ByteClassLevel::Portable, core::ByteClassLevel::Sse2, core::ByteClassLevel::Avx2 };
    return levels;
}

inline const char* levelName(core::ByteClassLevel level)
{
    switch (level) {
    case core::ByteClassLevel::Portable:
        return "portable";
    case core::ByteClassLevel::Sse2:
        return "sse2";
    case core::ByteClassLevel::Avx2:
        return "avx2";
    }
    return "?";
}

// A list of mostly plain CR LF lines of many lengths (so that line ends fall on every place of a 64-byte block),
// with the odd comma, blank, double quote, lone CR or LF, and sometimes a byte-order mark.
inline std::string randomList(std::mt19937& random, std::size_t lines)
{
    static const std::string odd = ",\" \t\r\n";
    std::string list = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % 4 == 0 ? random() % 140 : random() % 30;
        for (std::size_t j = 0; j < length; ++j) {
            const auto pick = random() % 100;
            list += pick < 3 ? odd[random() % odd.size()] : static_cast<char>("ab.@com"[random() % 7]);
        }
        const auto end = random() % 20;
        list += end == 0 ? "\n" : end == 1 ? "\r" : end == 2 ? "," : "\r\n";
    }
    if (random() % 2 == 0 && !list.empty())
        list.pop_back();
    return list;
}

} // namespace quillmark::test
