/*
 * Runs jobs one at a time, in the order given, on a single thread started by the first of them,
 * and passes each job's follow-up to the post function.
 */
#include "platform/qt/background_worker.h"

#include "platform/qt/guarded_call.h"

namespace miraty::platform::qt {

BackgroundWorker::BackgroundWorker(std::function<void(Job)> post) : post_(std::move(post)) {}

// Jobs not yet begun are dropped; one already running is waited for, but its follow-up is not
// posted.
BackgroundWorker::~BackgroundWorker() {
    {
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
        // Run without the lock, so run() and pending() need not wait for a long job.
        callGuarded("loop", "background job", job.first);
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        --pending_;
        // Posted under the lock, so the destructor cannot set stopping_ between the check and the
        // post.
        post_(std::move(job.second));
    }
}

}  // namespace miraty::platform::qt
