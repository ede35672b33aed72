#include "platform/qt/transfers/transfer_engine.h"

#include <curl/curl.h>
#include <signal.h>
#include <stdexcept>

#include "platform/qt/transfers/http_transfer.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// The longest the transfer thread sleeps when nothing wakes it (libcurl's own timers are
// shorter whenever a transfer needs them).
constexpr int kIdleWaitMs = 1000;

void initialiseLibcurlOnce() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw std::runtime_error("libcurl cannot start");
}

}  // namespace

void TransferEngine::Shared::wake() {
    if (multi)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

TransferEngine::TransferEngine() {
    initialiseLibcurlOnce();
    multi_ = curl_multi_init();
    if (!multi_)
        throw std::runtime_error("libcurl cannot start a transfer set");
    shared_->multi = multi_;
    thread_ = std::thread([this] {
        // A write to a connection the peer has closed fails with an error rather than a signal
        // that would end the app (libcurl's resolver threads inherit this).
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        run();
    });
}

TransferEngine::~TransferEngine() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake();
    }
    thread_.join();
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    }
    running_.clear();  // each transfer cleans its handle up with itself
    std::vector<std::shared_ptr<HttpTransfer>> incoming;
    {
        // A transfer cancelled from now on wakes nothing.
        std::lock_guard lock(shared_->mutex);
        shared_->multi = nullptr;
        incoming.swap(shared_->incoming);
    }
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void TransferEngine::start(std::shared_ptr<HttpTransfer> transfer) {
    // cancel() wakes the thread; the shared part outlives the engine, so a transfer its owner
    // still holds can be cancelled after the engine is gone.
    transfer->setWake([shared = std::weak_ptr<Shared>(shared_)] {
        if (const auto s = shared.lock()) {
            std::lock_guard lock(s->mutex);
            s->wake();
        }
    });
    std::lock_guard lock(shared_->mutex);
    shared_->incoming.push_back(std::move(transfer));
    shared_->wake();
}

void TransferEngine::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    for (;;) {
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->stopping)
                return;
        }
        admitIncoming();
        dropCancelled();
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
    }
}

void TransferEngine::admitIncoming() {
    std::vector<std::shared_ptr<HttpTransfer>> incoming;
    {
        std::lock_guard lock(shared_->mutex);
        incoming.swap(shared_->incoming);
    }
    for (auto& transfer : incoming)
        admit(std::move(transfer));
}

void TransferEngine::admit(std::shared_ptr<HttpTransfer> transfer) {
    void* easy = transfer->open();  // a handle that cannot be made has ended already
    if (!easy)
        return;
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy)) != CURLM_OK) {
        transfer->finished(CURLE_FAILED_INIT);
        return;
    }
    running_.emplace(easy, std::move(transfer));
}

void TransferEngine::dropCancelled() {
    for (auto it = running_.begin(); it != running_.end();) {
        if (!it->second->cancelled()) {
            ++it;
            continue;
        }
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(it->first));
        const std::shared_ptr<HttpTransfer> transfer = std::move(it->second);
        it = running_.erase(it);
        transfer->finished(CURLE_ABORTED_BY_CALLBACK);
    }
}

void TransferEngine::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const auto it = running_.find(message->easy_handle);
        if (it == running_.end())
            continue;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), message->easy_handle);
        std::shared_ptr<HttpTransfer> transfer = std::move(it->second);
        running_.erase(it);
        if (transfer->finished(code))
            admit(std::move(transfer));
    }
}

}  // namespace miraty::platform::qt
