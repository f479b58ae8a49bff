// SPDX-License-Identifier: MIT
// Starts a program with its arguments (no shell) and, once it has ended, writes its peak resident memory in
// KiB to a file; leaves with the program's exit status. The tests start programs through this small process
// because a child's peak memory counts the pages of the process that forked it, and the tests' own memory
// would otherwise be counted as the program's.
//     quillmark_peak_launcher PEAK-FILE PROGRAM [ARGUMENT...]
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 125;
    const pid_t child = ::fork();
    if (child < 0)
        return 125;
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage
    {
    };
    if (::wait4(child, &status, 0, &usage) != child)
        return 125;
    if (std::FILE* peak = std::fopen(argv[1], "w")) {
        std::fprintf(peak, "%ld\n", usage.ru_maxrss);
        std::fclose(peak);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
