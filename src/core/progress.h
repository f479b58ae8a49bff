// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stop_token>

namespace quillmark::core {

struct SplitFile;

// What an engine tells its caller while it runs. The engines call these at the points their tool
// defines; the windows turn them into panel captions and bars, the command line into a progress bar.
// Calls come from the thread the engine runs on.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // The bar's percentage: read position / file length * 100. May be slightly above 100.
    virtual void percent(double value) { (void)value; }
    // A running count (the tools that show one while they work).
    virtual void count(std::int64_t value) { (void)value; }

    // The steps of a run, each reported as it is reached.
    // Remove: the remove list is being read and indexed.
    virtual void readingRemoveList() { }
    // Remove: the remove list is a suppression list of digests of the named kind ("MD5"); reported once the list
    // has been read and recognised, before readingAddressList().
    virtual void readingSuppressionList(const char* digestName) { (void)digestName; }
    // Remove: the address list is being read.
    virtual void readingAddressList() { }
    // The mail scan: its input and output are open.
    virtual void filesOpened() { }
    // The Sort tool: every input is in the work file; the sort begins.
    virtual void inputsJoined() { }
    // The sorter: the input has been read and sorted; the output is being written.
    virtual void inputSorted() { }
    // The sorter: the output is complete.
    virtual void outputWritten() { }
    // Split: a numbered file has been put in place under its name (in order).
    virtual void fileWritten(const SplitFile& file) { (void)file; }
};

// A sink that ignores everything.
inline ProgressSink& nullProgress()
{
    static ProgressSink sink;
    return sink;
}

// Thrown inside a run when its stop token asks it to end; the run's guarded frame turns it into the
// ToolError::stopped error value.
struct StopRequested
{
};

// What a run gets from its caller besides its parameters: where its progress goes, and the token with which
// the caller asks it to stop. An engine checks the token at its progress points and between batches; a stopped
// run ends as a failed one does.
struct RunContext
{
    // Not explicit: a run called with a sink alone (or nothing) gets a context that is never asked to stop.
    RunContext(ProgressSink& sink = nullProgress(), std::stop_token token = {})
        : progress(sink)
        , stop(std::move(token))
    {
    }

    ProgressSink& progress;
    std::stop_token stop;

    // Throws StopRequested when the caller has asked the run to stop.
    void checkStop() const
    {
        if (stop.stop_requested())
            throw StopRequested {};
    }
    // The two running reports, each a progress point: the stop is checked right after it.
    void percent(double value) const
    {
        progress.percent(value);
        checkStop();
    }
    void count(std::int64_t value) const
    {
        progress.count(value);
        checkStop();
    }
    // A step of the run (one of ProgressSink's events), then the stop check.
    template <class... Args, class... Given> void step(void (ProgressSink::*event)(Args...), Given&&... args) const
    {
        (progress.*event)(std::forward<Given>(args)...);
        checkStop();
    }
};

} // namespace quillmark::core
