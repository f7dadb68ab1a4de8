/*
 * Runs numbered tasks either one after another on the calling thread or on a worker batch, while
 * the caller wakes every 40 ms to check for cancellation and report progress. On the pool,
 * cancellation and the first task failure both set _abort, which makes tasks not yet started
 * return at once and running ones stop when they poll abort_requested().
 */
#include "vantrelcore/io/parallel_runner.h"

#include "vantrelcore/frame/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vantrelcore {

ParallelRunner::ParallelRunner(int threads, const ProgressControl &control) : _control(control)
{
    // hardware_concurrency() may return 0 when the count is unknown.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    _threads = threads > 0 ? threads : cores;
}

void ParallelRunner::run(int64_t count, const std::function<void(int64_t)> &task,
                         const std::function<double()> &progress)
{
    if (count <= 0)
        return;
    _control.check();
    // A task of another parallel run (a worker of the pool) runs this one on its own thread.
    if (count == 1 || _threads == 1 || in_parallel_piece) {
        // Makes abort_requested() ask the control directly, as no other thread is there to set
        // _abort. Every way out of this branch must clear it again.
        _inline = true;
        try {
            for (int64_t i = 0; i < count; ++i) {
                task(i);
                if (progress)
                    _control.report(progress());
            }
        } catch (const Aborted &) {
            _inline = false;
            throw CancelledError();
        } catch (...) {
            _inline = false;
            throw;
        }
        _inline = false;
        _control.check();
        return;
    }
    std::mutex mutex;
    std::exception_ptr error;
    // The tasks run on the worker pool while this thread reports progress.
    WorkerBatch batch(size_t(count), size_t(_threads), false, [&](size_t i) {
        if (_abort.load(std::memory_order_relaxed))
            return;
        try {
            // Aborted is only a task's answer to the flag; the cause is already held in error or
            // cancelled, so it is swallowed.
            task(int64_t(i));
        } catch (const Aborted &) {
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!error)
                error = std::current_exception();
            _abort = true;
        }
    });
    bool cancelled = false;
    while (!batch.wait_for(std::chrono::milliseconds(40))) {
        if (!cancelled && _control.cancelled()) {
            cancelled = true;
            _abort = true;
        }
        if (progress)
            _control.report(progress());
    }
    batch.finish();
    // Read without the lock, so no task may still be running here. A task's own error takes
    // precedence over cancellation.
    if (error)
        std::rethrow_exception(error);
    if (cancelled)
        throw CancelledError();
    _abort = false;
}

}  // namespace vantrelcore
