/*
 * Runs numbered items on a short-lived pool while the calling thread decides, in item order, which
 * ones go in. The calling thread waits for room in a shared queue, calls begin, and pushes the
 * item; pool threads take items, run work on them and report how each ended. A failed work or a
 * Stop from begin ends the handing out, but items already queued still run. The queue is then
 * closed and the pool joined, so no thread outlives the call.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace miraty::platform {
namespace {

// The items handed out and not yet taken, and how many are running.
class Queue {
  public:
    // Calling thread: waits until a thread is free, false once a work stopped the handing out.
    bool waitForRoom(std::size_t threads) {
        std::unique_lock lock(mutex_);
        // Queued items count against the room as well as running ones: with 3 threads, 2 running
        // and 1 queued make 3, so the caller waits and begin is not called early.
        changed_.wait(lock, [&] { return stopped_ || pending_.size() + running_ < threads; });
        return !stopped_;
    }
    void push(std::size_t item) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(item);
        }
        // The calling thread and the pool wait on the same condition variable, so all are woken
        // and each rechecks its own condition.
        changed_.notify_all();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // A thread: the next item, or nothing once closed and empty.
    std::optional<std::size_t> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !pending_.empty(); });
        // Closing does not drop what is queued; a thread leaves only once nothing is left to take.
        if (pending_.empty())
            return std::nullopt;
        const std::size_t item = pending_.front();
        pending_.pop_front();
        // Counted under the same lock as the pop, or waitForRoom could briefly see a free thread
        // that is not there.
        ++running_;
        return item;
    }
    void ended(bool ok) {
        {
            std::lock_guard lock(mutex_);
            --running_;
            stopped_ = stopped_ || !ok;
        }
        changed_.notify_all();
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::size_t> pending_;
    std::size_t running_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
};

bool runGuarded(const std::function<bool(std::size_t, std::size_t)>& work, std::size_t item,
                std::size_t thread) {
    // An exception leaving a thread's function would end the program, so it counts as a failed
    // work.
    try {
        return work(item, thread);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool handOut(std::size_t count, std::size_t threads,
             const std::function<Handing(std::size_t)>& begin,
             const std::function<bool(std::size_t, std::size_t)>& work) {
    Queue queue;
    const auto serve = [&queue, &work](std::size_t t) {
        while (const std::optional<std::size_t> item = queue.take()) {
            queue.ended(runGuarded(work, *item, t));
        }
    };
    std::vector<std::thread> pool;
    // No more threads than items: 8 threads for 3 items become 3, and 0 threads or 0 items still
    // give 1.
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    try {
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back(serve, t);
    } catch (...) {
        // No more threads to be had: those made do the work.
    }
    if (pool.empty()) {
        // Not even one: the items run here, each begun once the one before has ended.
        for (std::size_t i = 0; i < count; ++i) {
            const Handing handing = begin(i);
            if (handing == Handing::Stop)
                return false;
            if (handing == Handing::Work && !runGuarded(work, i, 0))
                return false;
        }
        return true;
    }
    // Room is measured by the threads that really started, which may be fewer than asked for.
    threads = pool.size();
    bool stoppedByBegin = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!queue.waitForRoom(threads))
            break;
        Handing handing = Handing::Stop;
        // Leaving here by exception would destroy threads not yet joined, which terminates the
        // program.
        try {
            handing = begin(i);
        } catch (...) {
            handing = Handing::Stop;
        }
        if (handing == Handing::Stop) {
            stoppedByBegin = true;
            break;
        }
        if (handing == Handing::Work)
            queue.push(i);
    }
    // Without this the threads would wait in take() for ever and the joins below would not return.
    queue.close();
    for (std::thread& thread : pool)
        thread.join();
    // Read after the joins, so a failure in the last items handed out counts too.
    return !stoppedByBegin && !queue.stopped();
}

std::size_t workerThreads(std::size_t limit) {
    // May be 0 when the count is unknown, which the clamp turns into 1; 8 cores with a limit of 4
    // give 4.
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(limit, 1));
}

}  // namespace miraty::platform
