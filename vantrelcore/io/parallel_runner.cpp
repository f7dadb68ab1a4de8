#include "vantrelcore/io/parallel_runner.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrelcore {

ParallelRunner::ParallelRunner(int threads, const ProgressControl &control) : _control(control)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    _threads = threads > 0 ? threads : cores;
}

void ParallelRunner::run(int64_t count, const std::function<void(int64_t)> &task,
                         const std::function<double()> &progress)
{
    if (count <= 0)
        return;
    _control.check();
    if (count == 1 || _threads == 1) {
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
    std::atomic<int64_t> next{0};
    std::mutex mutex;
    std::condition_variable done_cv;
    int running = int(std::min<int64_t>(_threads, count));
    std::exception_ptr error;

    auto worker = [&]() {
        for (;;) {
            if (_abort.load(std::memory_order_relaxed))
                break;
            const int64_t i = next.fetch_add(1);
            if (i >= count)
                break;
            try {
                task(i);
            } catch (const Aborted &) {
                break;
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!error)
                    error = std::current_exception();
                _abort = true;
                break;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        done_cv.notify_all();
    };

    std::vector<std::thread> pool;
    const int n = running;
    pool.reserve(size_t(n));
    for (int t = 0; t < n; ++t)
        pool.emplace_back(worker);

    bool cancelled = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            done_cv.wait_for(lock, std::chrono::milliseconds(40));
            if (running == 0)
                break;
            lock.unlock();
            if (!cancelled && _control.cancelled()) {
                cancelled = true;
                _abort = true;
            }
            if (progress)
                _control.report(progress());
            lock.lock();
        }
    }
    for (auto &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
    if (cancelled)
        throw CancelledError();
    _abort = false;
}

}  // namespace vantrelcore
