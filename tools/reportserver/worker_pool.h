#pragma once
// A fixed number of threads taking tasks in order from one queue. The HTTP layer hands each
// complete request to the pool of its kind, so slow work (a commit, a password check, a page)
// never holds the thread that moves the bytes of every connection.
//
//   WorkerPool logins(2, 16);             // two threads, at most 16 tasks waiting
//   if (!logins.submit([] { ... })) ...;  // refused: the queue is full or the pool stopped
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace miraty::reportserver {

class WorkerPool {
  public:
    WorkerPool(std::size_t threads, std::size_t maxWaiting);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues task; false (and task dropped) when maxWaiting tasks wait already or the pool
    // has stopped.
    bool submit(std::function<void()> task);
    // Runs the tasks already queued, then ends the threads. Later submits are refused.
    void stop();

  private:
    void work();

    std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace miraty::reportserver
