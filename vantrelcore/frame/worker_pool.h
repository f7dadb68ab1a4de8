#pragma once
// Long-lived worker threads, one per core, shared by all the column work of the process:
// starting and ending threads for every piece of work costs more than much of that work
// (each start maps a stack and each end unmaps it). A batch of numbered pieces is handed to
// the pool; its workers, and the handing thread when it helps, take pieces until none is
// left. Any thread may hand over batches, several at the same time (they are served in
// turn). Pool workers live until the process ends.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace vantrelcore {

// True on a thread while it runs a piece of a batch, and always on a pool worker: work that
// a piece starts runs in order on that piece's thread, as the cores are busy already.
inline thread_local bool in_parallel_piece = false;

// One batch of pieces. Not copyable; the pieces end before it is destroyed.
class WorkerBatch {
public:
    // fn(0) .. fn(count - 1) on at most `threads` threads, the helping caller included
    // (`caller_helps`: the caller calls help() or finish() right away).
    WorkerBatch(size_t count, size_t threads, bool caller_helps, std::function<void(size_t)> fn);
    ~WorkerBatch();
    WorkerBatch(const WorkerBatch &) = delete;
    WorkerBatch &operator=(const WorkerBatch &) = delete;

    // Waits up to `timeout` for every piece to end; true when they all have.
    bool wait_for(std::chrono::milliseconds timeout);
    // The calling thread takes the pieces that are left, then waits for those running on
    // workers; rethrows the first exception a piece threw (no piece starts after it).
    void finish();

    // The number of pool workers (the cores of the machine).
    static size_t pool_size();

private:
    friend class WorkerPool;
    void run_pieces();
    void leave_queue_and_wait();

    std::function<void(size_t)> _fn;
    size_t _count;
    size_t _wanted;  // pool workers to join
    std::atomic<size_t> _next{0};
    std::mutex _error_lock;
    std::exception_ptr _error;
    // Under the pool's lock:
    size_t _joined = 0;
    size_t _active = 0;
    bool _queued = false;
    std::condition_variable _idle;
};

}  // namespace vantrelcore
