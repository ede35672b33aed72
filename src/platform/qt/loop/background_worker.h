#pragma once
// One thread for the event thread's long jobs (a pack's install), run one after another in the
// order given, at normal or low priority. Each job's follow-up is handed back to post() for the
// event thread. Destroying the worker lets the job that runs end, drops those not begun and runs no
// follow-up.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace miraty::platform::qt {

class BackgroundWorker {
  public:
    using Job = std::function<void()>;
    // post: hands a follow-up to the event thread (from the worker thread).
    enum class Priority { Normal, Low };
    explicit BackgroundWorker(std::function<void(Job)> post, Priority priority = Priority::Normal);
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    void run(Job work, Job done);
    // Jobs given and whose follow-up has not been handed back yet.
    int pending() const;

  private:
    void loop();

    std::function<void(Job)> post_;
    Priority priority_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Job, Job>> jobs_;
    int pending_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace miraty::platform::qt
