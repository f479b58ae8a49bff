// SPDX-License-Identifier: MIT
#include "core/remove.h"

#include "core/output.h"
#include "core/substring_index.h"

#include <deque>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quillmark::core {

std::optional<CheckFailure> checkRemove(const RemoveParams& params, const FileLookup& exists)
{
    for (const std::string* path : { &params.listPath, &params.removePath }) {
        if (path->empty())
            return CheckFailure { "Invalid path or file name.", kExclamation, kRemoveCheckTitle, *path };
        // Designed text: the blank before the full stop is deliberate, the window's own; do not correct it.
        if (!exists(*path))
            return CheckFailure { "Invalid path or file name .", kExclamation, kRemoveCheckTitle, *path };
    }
    return checkOutputNotInput(params.newPath, { params.listPath, params.removePath }, kRemoveCheckTitle);
}

bool occursIn(std::string_view text, std::string_view item)
{
    return text.find(item) != std::string_view::npos;
}

namespace {
    // Items travel in batches: the reading thread fills one, a worker decides every item of it, and the reading
    // thread then counts and writes the batch in list order, so output and progress are those of a plain pass.
    struct Batch
    {
        std::string bytes;
        std::vector<std::size_t> ends;       // end of each item in bytes
        std::vector<std::int64_t> positions; // read position after each item
        std::vector<std::uint8_t> removed;   // the verdict of each non-empty item
    };

    constexpr std::size_t kBatchItems = 16384;
    constexpr std::size_t kBatchesInFlight = 4;
}

RemoveResult runRemove(const RemoveParams& params, ProgressSink& progress)
{
    RemoveResult result;
    // The file named when memory or a thread cannot be had.
    const std::string* blamed = &params.removePath;
    try {
        progress.phase(kRemoveReadingRemoveList);
        const std::string removeText = readWholeFile(params.removePath);
        const SubstringIndex index(removeText);
        progress.phase(kRemoveReadingAddressList);
        blamed = &params.newPath;
        // Declared after the index: on the way out, the futures wait for workers still reading it.
        std::deque<std::pair<std::unique_ptr<Batch>, std::future<void>>> inFlight;
        OutputFile output(params.newPath);
        InputFile list(params.listPath);
        const double length = static_cast<double>(list.size());
        ItemReader reader(list, params.readBufferSize);
        std::int64_t step = 0;

        auto handle = [&](std::string_view item, bool removed, std::int64_t position) {
            if (result.written == step * 500) {
                ++step;
                progress.percent(static_cast<double>(position) / length * 100.0);
            }
            if (item.empty())
                return;
            if (removed) {
                ++result.removed;
            } else {
                ++result.written;
                output.writeLine(item);
            }
        };
        auto decide = [&index](Batch* batch) {
            batch->removed.resize(batch->ends.size());
            std::size_t begin = 0;
            for (std::size_t i = 0; i < batch->ends.size(); ++i) {
                const std::size_t end = batch->ends[i];
                batch->removed[i] = end != begin
                    && index.contains(std::string_view(batch->bytes.data() + begin, end - begin));
                begin = end;
            }
        };
        auto drainOne = [&] {
            inFlight.front().second.get();
            const Batch& done = *inFlight.front().first;
            std::size_t begin = 0;
            for (std::size_t i = 0; i < done.ends.size(); ++i) {
                handle(std::string_view(done.bytes.data() + begin, done.ends[i] - begin), done.removed[i],
                    done.positions[i]);
                begin = done.ends[i];
            }
            inFlight.pop_front();
        };

        auto batch = std::make_unique<Batch>();
        auto send = [&] {
            if (batch->ends.empty())
                return;
            inFlight.emplace_back(std::move(batch), std::future<void>());
            batch = std::make_unique<Batch>();
            inFlight.back().second = std::async(std::launch::async, decide, inFlight.back().first.get());
            while (inFlight.size() >= kBatchesInFlight)
                drainOne();
        };

        std::string_view item;
        blamed = &params.listPath;
        while (reader.next(item)) {
            blamed = &params.newPath;
            if (item.size() > params.batchBytes) {
                // A long item is decided here, once everything before it is written, and never copied.
                send();
                while (!inFlight.empty())
                    drainOne();
                handle(item, index.contains(item), reader.position());
            } else {
                if (batch->bytes.size() + item.size() > params.batchBytes)
                    send();
                batch->bytes.append(item);
                batch->ends.push_back(batch->bytes.size());
                batch->positions.push_back(reader.position());
                if (batch->ends.size() == kBatchItems)
                    send();
            }
            blamed = &params.listPath;
        }
        blamed = &params.newPath;
        send();
        while (!inFlight.empty())
            drainOne();
        list.close();
        output.close();
    } catch (const IoError& failure) {
        result.error = failure.error();
    } catch (const std::bad_alloc&) {
        result.error = RunError { *blamed, std::make_error_code(std::errc::not_enough_memory) };
    } catch (const std::length_error&) {
        // More bytes than a string can hold: memory by another name.
        result.error = RunError { *blamed, std::make_error_code(std::errc::not_enough_memory) };
    } catch (const std::system_error& failure) {
        // A thread that could not be started, or a lock that could not be had.
        result.error = RunError { *blamed, failure.code() };
    } catch (const std::exception&) {
        result.error = RunError { *blamed, std::make_error_code(std::errc::io_error) };
    }
    return result;
}

} // namespace quillmark::core
