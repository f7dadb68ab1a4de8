#pragma once
// Runs numbered tasks on worker threads while the calling thread reports progress and watches
// for cancellation (so the caller's callbacks run on the caller's thread only). Internal to
// the readers and writers.

#include <atomic>
#include <cstdint>
#include <functional>

#include "vantrelcore/frame/progress_control.h"

namespace vantrelcore {

class ParallelRunner {
public:
    // Thrown by a task that saw abort_requested(); the runner then throws CancelledError.
    struct Aborted {};

    ParallelRunner(int threads, const ProgressControl &control);

    // Runs task(0) .. task(count-1), at most `threads` at a time (on the calling thread when
    // there is one task or one thread). `progress` gives the
    // fraction to report while waiting. Rethrows the first exception a task threw; throws
    // CancelledError when the control asked to stop.
    void run(int64_t count, const std::function<void(int64_t)> &task, const std::function<double()> &progress = {});

    // Tasks poll this between records and throw Aborted when it is set.
    bool abort_requested() const
    {
        if (_inline)
            return _control.cancelled();
        return _abort.load(std::memory_order_relaxed);
    }
    int threads() const { return _threads; }

private:
    int _threads;
    const ProgressControl &_control;
    std::atomic<bool> _abort{false};
    bool _inline = false;  // tasks run on the calling thread (one task, or one thread)
};

}  // namespace vantrelcore
