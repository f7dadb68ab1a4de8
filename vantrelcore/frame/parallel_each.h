#pragma once
// Runs independent pieces of column work (one column, one key, one aggregation) on the
// worker pool, one thread per core at most with the calling thread taking part, when the
// work is large enough to pay for waking workers; otherwise in order on the calling thread.
// Work started from inside a piece runs in order on that piece's thread: the cores are busy
// already, and every wait for a set of threads costs a scheduling round on a loaded machine.
// The first exception a piece throws is rethrown on the calling thread once every piece has
// stopped.

#include <algorithm>
#include <cstddef>
#include <thread>

#include "vantrelcore/frame/worker_pool.h"

namespace vantrelcore {

// fn(i) for i in [0, count); `work` is about how many values all the pieces touch.
template <class F>
void parallel_each(size_t count, size_t work, F &&fn)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min(count, cores);
    if (threads <= 1 || work < 200000 || in_parallel_piece) {
        for (size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    WorkerBatch batch(count, threads, true, [&fn](size_t i) { fn(i); });
    batch.finish();
}

}  // namespace vantrelcore
