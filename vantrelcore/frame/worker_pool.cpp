/*
 * Keeps one process-wide set of detached threads that work through a queue of batches. A batch's
 * constructor queues it; a worker joins the front batch, and run_pieces on each thread takes piece
 * numbers from the atomic _next until they run out. finish() or the destructor then takes the
 * batch off the queue and waits for the workers still inside. The pool's lock guards the queue and
 * each batch's counters, and is not held while pieces run.
 */
#include "vantrelcore/frame/worker_pool.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace vantrelcore {

// The workers and the queue of batches that still want workers.
class WorkerPool {
public:
    static WorkerPool &get()
    {
        static WorkerPool *pool = new WorkerPool;  // never destroyed: workers run until exit
        return *pool;
    }

    size_t size() const { return _size; }

    void submit(WorkerBatch &b)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            b._queued = true;
            queue.push_back(&b);
        }
        if (b._wanted >= _size)
            _work.notify_all();
        else
            for (size_t k = 0; k < b._wanted; ++k)
                _work.notify_one();
    }

    std::mutex lock;
    std::deque<WorkerBatch *> queue;

private:
    WorkerPool() : _size(std::max(1u, std::thread::hardware_concurrency()))
    {
        for (size_t k = 0; k < _size; ++k)
            std::thread([this] { loop(); }).detach();
    }

    void loop()
    {
        in_parallel_piece = true;
        std::unique_lock<std::mutex> guard(lock);
        while (true) {
            _work.wait(guard, [this] { return !queue.empty(); });
            WorkerBatch *b = queue.front();
            if (++b->_joined >= b->_wanted) {
                queue.pop_front();
                b->_queued = false;
            }
            // Raised under the same lock as the join, so leave_queue_and_wait finds the batch
            // either still queued or active and cannot let it be destroyed under this worker.
            ++b->_active;
            guard.unlock();
            b->run_pieces();
            guard.lock();
            if (--b->_active == 0)
                b->_idle.notify_all();
        }
    }

    size_t _size;
    std::condition_variable _work;
};

WorkerBatch::WorkerBatch(size_t count, size_t threads, bool caller_helps, std::function<void(size_t)> fn)
    : _fn(std::move(fn)), _count(count)
{
    WorkerPool &pool = WorkerPool::get();
    const size_t threads_used = std::min(std::max<size_t>(threads, 1), count);
    // A helping caller takes one thread itself: 10 pieces on 4 threads ask for 3 workers. The
    // inner min keeps 0 pieces from wrapping below zero.
    _wanted = std::min(pool.size(), caller_helps ? threads_used - std::min<size_t>(threads_used, 1) : threads_used);
    if (_wanted > 0)
        pool.submit(*this);
}

WorkerBatch::~WorkerBatch()
{
    _next = _count;  // no further piece starts
    leave_queue_and_wait();
}

size_t WorkerBatch::pool_size()
{
    return WorkerPool::get().size();
}

void WorkerBatch::run_pieces()
{
    for (size_t i = _next++; i < _count; i = _next++) {
        try {
            _fn(i);
        } catch (...) {
            std::lock_guard<std::mutex> guard(_error_lock);
            if (!_error)
                _error = std::current_exception();
            // Stops new pieces on every thread; those already running still end, and only the
            // first exception is kept.
            _next = _count;
        }
    }
}

bool WorkerBatch::wait_for(std::chrono::milliseconds timeout)
{
    WorkerPool &pool = WorkerPool::get();
    std::unique_lock<std::mutex> guard(pool.lock);
    return _idle.wait_for(guard, timeout, [this] { return _next.load() >= _count && _active == 0; });
}

void WorkerBatch::leave_queue_and_wait()
{
    WorkerPool &pool = WorkerPool::get();
    std::unique_lock<std::mutex> guard(pool.lock);
    if (_queued) {
        // A pointer left in the queue would outlive the batch.
        pool.queue.erase(std::find(pool.queue.begin(), pool.queue.end(), this));
        _queued = false;
    }
    _idle.wait(guard, [this] { return _active == 0; });
}

void WorkerBatch::finish()
{
    const bool was_in_piece = in_parallel_piece;
    in_parallel_piece = true;
    run_pieces();
    in_parallel_piece = was_in_piece;
    leave_queue_and_wait();
    if (_error)
        std::rethrow_exception(_error);
}

}  // namespace vantrelcore
