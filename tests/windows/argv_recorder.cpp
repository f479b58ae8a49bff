// SPDX-License-Identifier: MIT
// Stands in for a program the desktop would start: appends its arguments, each ended by a NUL byte, to the
// file named by QUILLMARK_ARGV_FILE, then a line end, so a test sees exactly what it was given.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* path = std::getenv("QUILLMARK_ARGV_FILE");
    if (!path)
        return 2;
    std::FILE* file = std::fopen(path, "ab");
    if (!file)
        return 2;
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], file);
        std::fputc('\0', file);
    }
    std::fputc('\n', file);
    return std::fclose(file) == 0 ? 0 : 2;
}
