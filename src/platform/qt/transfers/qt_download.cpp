/*
 * Passes a transfer's progress and outcome to the handlers of one download and ends it once.
 * start() makes the object own itself through self_, so a shared_ptr must already hold it;
 * completion, failure and abort() release that hold. These endings go through finish(), which sets
 * done_, and events that come later are ignored.
 */
#include "platform/qt/transfers/qt_download.h"

#include "platform/qt/loop/guarded_call.h"

namespace miraty::platform::qt {

QtDownload::QtDownload(EventLoop& loop, DownloadHandlers handlers)
    : loop_(loop), handlers_(std::move(handlers)) {}

QtDownload::~QtDownload() {
    // The timer's callback holds a bare pointer to this object.
    if (timer_)
        loop_.cancel(timer_);
    if (transfer_)
        transfer_->cancel();
}

void QtDownload::start(std::shared_ptr<HttpTransfer> transfer, int timeoutMs) {
    transfer_ = std::move(transfer);
    self_ = shared_from_this();
    if (timeoutMs > 0)
        timer_ = loop_.after(timeoutMs, [this] {
            // Cleared first, so that finish() does not cancel a timer that has already fired.
            timer_ = 0;
            fail("timed out");
        });
}

void QtDownload::progressed(std::int64_t received, std::int64_t total) {
    if (done_ || (received == received_ && total == total_))
        return;
    received_ = received;
    if (total > 0)
        total_ = total;
    const auto progress = handlers_.progress;  // the handler may abort() the download
    callGuarded("network", "progress handler", progress, received_, total_);
}

void QtDownload::ended(TransferResult result) {
    if (done_)
        return;
    const auto keep = shared_from_this();  // a handler below may drop the last other owner
    if (!result.ok) {
        fail(result.error);
        return;
    }
    const std::int64_t size = result.size;
    progressed(size, total_ > 0 ? total_ : size);
    // The progress handler may have aborted the download.
    if (done_)
        return;
    total_ = size;
    sha256_ = std::move(result.sha256Hex);
    auto completed = handlers_.completed;
    finish();
    callGuarded("network", "completion handler", completed, std::move(result.bytes));
    self_.reset();
}

void QtDownload::fail(const std::string& error) {
    if (done_)
        return;
    // Copied out because finish() empties handlers_.
    auto failed = handlers_.failed;
    finish();
    callGuarded("network", "failure handler", failed, error);
    self_.reset();  // may destroy this
}

void QtDownload::finish() {
    done_ = true;
    if (timer_) {
        loop_.cancel(timer_);
        timer_ = 0;
    }
    if (transfer_)
        transfer_->cancel();  // stops the worker when it is still running
    handlers_ = {};
}

void QtDownload::abort() {
    if (done_)
        return;
    finish();
    // Keeps the object alive until abort() returns, as self_ may be its last owner.
    auto keep = shared_from_this();
    self_.reset();
}

}  // namespace miraty::platform::qt
