#pragma once
// The network's one transfer thread: a libcurl multi handle running every transfer of the app
// (probes, downloads, posts) side by side. start() hands a transfer over from any thread; the
// thread is woken (curl_multi_wakeup) for new transfers, for cancelled ones, which it drops at
// once, and for its end. Name lookups run on libcurl's resolver threads, which nothing waits
// for. Destroying the engine drops every transfer still running without notifying it.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace miraty::platform::qt {

class HttpTransfer;

class TransferEngine {
  public:
    TransferEngine();
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Any thread: runs transfer until it ends or is cancelled, then notifies its end.
    void start(std::shared_ptr<HttpTransfer> transfer);

  private:
    // What other threads share with the transfer thread.
    struct Shared {
        std::mutex mutex;
        void* multi = nullptr;  // null once the engine ends
        std::vector<std::shared_ptr<HttpTransfer>> incoming;
        bool stopping = false;
        void wake();
    };

    void run();
    void admitIncoming();
    void admit(std::shared_ptr<HttpTransfer> transfer);
    void dropCancelled();
    void collectFinished();

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    void* multi_ = nullptr;
    std::map<void*, std::shared_ptr<HttpTransfer>> running_;  // the transfer thread's
    std::thread thread_;
};

}  // namespace miraty::platform::qt
