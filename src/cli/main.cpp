// SPDX-License-Identifier: MIT
#include "cli/Cli.h"
#include "core/cleanup.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// A stream buffer over a descriptor that remembers its first failed write, so that a full disk, a closed pipe's
// reader or a closed descriptor behind standard output fails the command instead of passing unnoticed.
class DescriptorBuffer : public std::streambuf
{
public:
    DescriptorBuffer(int fd, bool closed)
        : m_fd(fd)
        , m_error(closed ? EBADF : 0)
    {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override
    {
        if (drain() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain(); }

private:
    int drain()
    {
        const char* data = pbase();
        std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(m_buffer, m_buffer + sizeof m_buffer);
        while (size > 0 && m_error == 0) {
            const ssize_t done = ::write(m_fd, data, size);
            if (done < 0) {
                if (errno != EINTR)
                    m_error = errno;
                continue;
            }
            data += done;
            size -= static_cast<std::size_t>(done);
        }
        return m_error == 0 ? 0 : -1;
    }

    int m_fd;
    int m_error;
    char m_buffer[1 << 16];
};

// A standard descriptor the caller closed is held on /dev/null, so no file the command opens can take its number
// and receive what is meant for the terminal. Returns whether it was closed.
bool holdIfClosed(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}

// Maps the first 256 KiB of the main thread's stack at the start. Under a limit on the address space (`ulimit -v`)
// the stack can grow only while there is room, and a run that fails because memory has run out needs stack to
// report it: the unwinder of the error alone goes some kilobytes deep. Without this the report could end in a
// SIGSEGV instead of a message and exit status 1.
[[gnu::noinline]] void mapStack()
{
    constexpr std::size_t kStack = std::size_t { 256 } << 10;
    constexpr std::size_t kPage = 4096;
    std::array<char, kStack> bytes; // left unset: only touched, never read
    for (std::size_t at = kStack; at >= kPage; at -= kPage)
        bytes[at - kPage] = 0;
    asm volatile("" : : "r"(bytes.data()) : "memory"); // keeps the stores
}

} // namespace

int main(int argc, char** argv)
{
    mapStack();
    quillmark::core::installSignalCleanup();
    holdIfClosed(STDIN_FILENO);
    const bool outClosed = holdIfClosed(STDOUT_FILENO);
    const bool errClosed = holdIfClosed(STDERR_FILENO);

    DescriptorBuffer outBuffer(STDOUT_FILENO, outClosed);
    DescriptorBuffer errBuffer(STDERR_FILENO, errClosed);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    int status = quillmark::cli::run(argc, argv, out, err, ::isatty(STDERR_FILENO) == 1);
    out.flush();
    if (outBuffer.error() != 0) {
        err << "quillmark-cli: standard output: " << std::strerror(outBuffer.error()) << '\n';
        if (status == quillmark::cli::kExitOk)
            status = quillmark::cli::kExitRunFailed;
    }
    err.flush();
    return status;
}
