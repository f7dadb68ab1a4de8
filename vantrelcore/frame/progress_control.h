#pragma once
// The progress-and-cancel callback that long core calls (reading, writing, steps) take, so that
// a job can report progress and stop cooperatively without the core knowing about threads or GUI.

#include <functional>

#include "vantrelcore/frame/frame_errors.h"

namespace vantrelcore {

// Both callbacks are optional. They are called on the thread that made the core call, never
// from worker threads the call may use internally.
struct ProgressControl {
    // Returns true when the caller wants the operation to stop; the operation then throws
    // CancelledError at its next check.
    std::function<bool()> is_cancelled;
    // Receives the fraction done, from 0.0 to 1.0, increasing.
    std::function<void(double)> progress;

    bool cancelled() const { return is_cancelled && is_cancelled(); }
    void report(double fraction) const
    {
        if (progress)
            progress(fraction);
    }
    // Throws CancelledError when cancellation was requested.
    void check() const
    {
        if (cancelled())
            throw CancelledError();
    }
};

}  // namespace vantrelcore
