#pragma once
// Runs independent pieces of column work (one column, one key, one aggregation) on
// short-lived worker threads, one per core at most, when the work is large enough to pay
// for the threads; otherwise in order on the calling thread. Work started from inside a
// piece runs in order on that piece's worker: the cores are busy already, and every wait
// for a set of threads costs a scheduling round on a loaded machine. The first exception a
// piece throws is rethrown on the calling thread once every worker has stopped.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace vantrelcore {

// True on a worker thread of parallel_each.
inline thread_local bool in_parallel_piece = false;

// fn(i) for i in [0, count); `work` is about how many values all the pieces touch.
template <class F>
void parallel_each(size_t count, size_t work, F &&fn)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min(count, cores);
    if (workers <= 1 || work < 200000 || in_parallel_piece) {
        for (size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> errors(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            in_parallel_piece = true;
            try {
                for (size_t i = next++; i < count; i = next++)
                    fn(i);
            } catch (...) {
                errors[w] = std::current_exception();
                next = count;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}

}  // namespace vantrelcore
