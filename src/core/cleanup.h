// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace quillmark::core {

// Files a run has created under names of its own (named temporary outputs, the Sort tool's work files) and
// removes again when it ends. A program that is ended by a signal removes whatever is still registered, so an
// interrupted run leaves nothing of its own behind.

// Registers path, a file, or a folder of the run's own whose files go with it; the number given back unregisters
// it. Thread-safe.
std::uint64_t registerCleanup(std::string path, bool folder = false);
void unregisterCleanup(std::uint64_t id);

// Removes a folder of the run's own and the files in it (not folders within). Never throws.
void removeFolderOfFiles(const std::string& path) noexcept;

// Removes every registered file and folder and forgets them.
void removeRegisteredFiles() noexcept;

// For the command-line programs, first thing in main, before any thread is started: SIGINT, SIGTERM and SIGHUP
// are taken by a thread of their own, which removes the registered files and then ends the process by that signal
// (a shell shows status 130 for Ctrl-C, 143 for SIGTERM). SIGXFSZ is ignored, so a write beyond the file-size
// limit fails with "File too large" instead of killing the process.
void installSignalCleanup();

// The file-size limit signal only: for the desktop program, whose outputs then fail like any other write.
void ignoreFileSizeSignal();

} // namespace quillmark::core
