// SPDX-License-Identifier: MIT
#include "core/cleanup.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace quillmark::core {

namespace {
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

struct Entry
{
    std::string path;
    bool folder;
};

std::map<std::uint64_t, Entry>& registry()
{
    static std::map<std::uint64_t, Entry> files;
    return files;
}

std::uint64_t nextId = 0;
} // namespace

std::uint64_t registerCleanup(std::string path, bool folder)
{
    const std::lock_guard guard(registryLock());
    const std::uint64_t id = ++nextId;
    registry().emplace(id, Entry { std::move(path), folder });
    return id;
}

void removeFolderOfFiles(const std::string& path) noexcept
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* folder = ::fdopendir(fd)) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string_view name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlinkat(fd, entry->d_name, 0);
            }
            ::closedir(folder);
        } else {
            ::close(fd);
        }
    }
    ::rmdir(path.c_str());
}

void unregisterCleanup(std::uint64_t id)
{
    const std::lock_guard guard(registryLock());
    registry().erase(id);
}

void removeRegisteredFiles() noexcept
{
    const std::lock_guard guard(registryLock());
    for (const auto& [id, entry] : registry()) {
        if (entry.folder)
            removeFolderOfFiles(entry.path);
        else
            ::unlink(entry.path.c_str());
    }
    registry().clear();
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void installSignalCleanup()
{
    ignoreFileSizeSignal();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Blocked here, so every thread started later has them blocked too and only the waiting thread takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread([set] {
            int signal = 0;
            while (sigwait(&set, &signal) != 0) { }
            // Holding the lock afterwards keeps a run from registering anything new while the process ends.
            removeRegisteredFiles();
            registryLock().lock();
            // Ended by the signal itself, not by an exit status that looks like it: a shell running a loop of
            // commands then stops the loop on Ctrl-C, as it would for any program.
            std::signal(signal, SIG_DFL);
            sigset_t own;
            sigemptyset(&own);
            sigaddset(&own, signal);
            pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
            ::raise(signal);
            ::_exit(128 + signal);
        }).detach();
    } catch (const std::exception&) {
        // No thread to be had (a tight memory limit): the signals keep their usual effect.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

} // namespace quillmark::core
