#pragma once
// One download as the event thread sees it: the transfer runs on its own worker thread
// (HttpTransfer), and its progress and end come here as posted calls. Progress is announced,
// and exactly one of completed or failed runs (none after abort()). A positive time limit runs
// on the event loop's clock and cancels the worker when it passes. Nothing of the handlers
// runs on the worker.
#include <cstdint>
#include <memory>

#include "platform/event_loop.h"
#include "platform/network.h"
#include "platform/qt/transfers/http_transfer.h"

namespace miraty::platform::qt {

class QtDownload : public platform::Download, public std::enable_shared_from_this<QtDownload> {
  public:
    QtDownload(EventLoop& loop, DownloadHandlers handlers);
    ~QtDownload() override;

    // Follows transfer (already running) until it ends; a positive timeoutMs fails and cancels
    // it after that long.
    void start(std::shared_ptr<HttpTransfer> transfer, int timeoutMs);
    // Posted from the worker.
    void progressed(std::int64_t received, std::int64_t total);
    void ended(TransferResult result);

    std::int64_t bytesReceived() const override { return received_; }
    std::int64_t bytesTotal() const override { return total_; }
    // No handler runs afterwards, and the download touches nothing of the network or the event
    // loop any more (the network aborts its downloads when it is destroyed).
    void abort() override;
    std::string sha256Hex() const override { return sha256_; }

  private:
    void fail(const std::string& error);
    void finish();

    EventLoop& loop_;
    DownloadHandlers handlers_;
    std::shared_ptr<HttpTransfer> transfer_;
    std::string sha256_;  // once the body is complete
    std::int64_t received_ = 0;
    std::int64_t total_ = 0;
    bool done_ = false;
    TimerId timer_ = 0;
    std::shared_ptr<QtDownload> self_;  // keeps the download alive until it ends
};

}  // namespace miraty::platform::qt
