/*
 * Runs queued tasks on a set of threads that share one queue, mutex and condition variable: submit
 * wakes one thread, and stop sets a flag, wakes them all and joins them.
 */
#include "worker_pool.h"

namespace miraty::reportserver {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= maxWaiting_)
            return false;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Woken with nothing queued means stopping_ is set; while tasks remain they still run,
        // even after stop.
        if (queue_.empty())
            return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        // The mutex is free while the task runs, so submit and the other threads can go on.
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace miraty::reportserver
