// SPDX-License-Identifier: MIT
// Copies FILE to OUT by one way and prints the seconds it took: how merge's copy ways compare on a file system.
//
//   copy_methods WAY FILE OUT [BLOCK_BYTES]      WAY: read (read/write in blocks), copy_file_range, sendfile
//
// Build: g++ -O2 -std=c++20 -o copy_methods copy_methods.cpp
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Prints the failed step with errno's message and returns 1, which main passes on as the exit
// status. It must be called right after the failing call, before anything else can change errno.
static int fail(const char* what)
{
    std::fprintf(stderr, "copy_methods: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: copy_methods WAY FILE OUT [BLOCK_BYTES]\n");
        return 2;
    }
    const std::string way = argv[1];
    // BLOCK_BYTES defaults to 1u << 20 = 1048576. A 0, or text strtoull cannot read, makes the
    // first call of every way return 0, so nothing is copied.
    const std::size_t block = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : (1u << 20);
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(argv[2]);
    const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return fail(argv[3]);
    // The clock covers the copy loop and the close of OUT, but not the two opens.
    const auto start = std::chrono::steady_clock::now();
    long long total = 0;
    if (way == "read") {
        std::vector<char> buffer(block);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0)
                return fail("read");
            if (got == 0)
                break;
            // write may take fewer bytes than asked, so the rest of the block is written again
            // until all of got is out.
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0)
                    return fail("write");
                done += put;
            }
            total += got;
        }
    } else if (way == "copy_file_range" || way == "sendfile") {
        for (;;) {
            // With null offsets both calls move the files' own offsets, so each pass goes on where
            // the last stopped. A return of 0 ends the loop at the end of the input.
            const ssize_t put = way == "sendfile" ? ::sendfile(out, in, nullptr, block)
                                                  : ::copy_file_range(in, nullptr, out, nullptr, block, 0);
            if (put < 0)
                return fail(way.c_str());
            if (put == 0)
                break;
            total += put;
        }
    } else {
        std::fprintf(stderr, "copy_methods: unknown way %s\n", way.c_str());
        return 2;
    }
    // The close of OUT is checked because a write error can first be reported there.
    if (::close(out) != 0)
        return fail("close");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One line per run: way, block size, bytes copied and seconds, e.g. "read 1048576 5000000
    // 0.012".
    std::printf("%s %zu %lld %.3f\n", way.c_str(), block, total, seconds);
    return 0;
}
