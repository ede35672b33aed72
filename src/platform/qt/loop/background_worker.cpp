/*
 * Runs queued jobs in order on one thread, started by the first run(). Each entry pairs work with
 * a follow-up: loop() runs the work with the mutex released, then hands the follow-up to post_
 * with it held.
 */
#include "platform/qt/loop/background_worker.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/qt/loop/guarded_call.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

// The calling thread's niceness on Linux (and Android), where each thread has its own: the
// lowest priority of normal scheduling, which still runs on a busy machine, only slower.
void lowerThisThreadsPriority() {
#ifdef __linux__
    constexpr int kLowestNice = 19;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, thread, kLowestNice) != 0)
        trace("loop", "the low-priority background thread runs at normal priority");
#endif
}

}  // namespace

BackgroundWorker::BackgroundWorker(std::function<void(Job)> post, Priority priority)
    : post_(std::move(post)), priority_(priority) {}

BackgroundWorker::~BackgroundWorker() {
    {
        // Set under the mutex so that loop() cannot miss it between testing its condition and
        // sleeping. The join comes after the lock is released, since the worker takes it to
        // finish.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundWorker::run(Job work, Job done) {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(std::move(work), std::move(done));
    ++pending_;
    if (!thread_.joinable())
        thread_ = std::thread([this] { loop(); });
    wake_.notify_one();
}

int BackgroundWorker::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void BackgroundWorker::loop() {
    if (priority_ == Priority::Low)
        lowerThisThreadsPriority();
    for (;;) {
        std::pair<Job, Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job that throws is only traced, so its follow-up is still posted.
        callGuarded("loop", "background job", job.first);
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // Counted down before the follow-up can run. post_ is called with the mutex held, so it
        // must only queue: calling run() or pending() from it would deadlock.
        --pending_;
        post_(std::move(job.second));
    }
}

}  // namespace miraty::platform::qt
