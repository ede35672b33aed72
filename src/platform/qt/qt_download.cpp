#include "platform/qt/qt_download.h"

#include <algorithm>

#include "platform/qt/guarded_call.h"
#include "platform/qt/qt_event_loop.h"

namespace miraty::platform::qt {
namespace {

constexpr qint64 kReplyBufferBytes = 4 * 1024 * 1024;

}  // namespace

QtDownload::QtDownload(QtEventLoop& loop, DownloadHandlers handlers, std::int64_t maxBytes)
    : loop_(loop), handlers_(std::move(handlers)), maxBytes_(maxBytes) {}

QtDownload::~QtDownload() {
    if (timer_)
        loop_.cancel(timer_);
    if (reply_) {
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }
}

void QtDownload::start(QNetworkReply* reply, int timeoutMs) {
    reply_ = reply;
    self_ = shared_from_this();
    // Bytes wait in the reply only until the next readyRead moves them into the buffer; a
    // bounded reply buffer keeps a fast transfer from holding a second copy of the pack there.
    reply->setReadBufferSize(kReplyBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { onReadyRead(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [this](qint64 r, qint64 t) { onProgress(r, t); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { onFinished(); });
    if (timeoutMs > 0)
        timer_ = loop_.after(timeoutMs, [this] {
            timer_ = 0;
            fail("timed out");
        });
}

void QtDownload::onReadyRead() {
    if (!reply_ || done_)
        return;
    if (bytes_.capacity() == 0)
        reserveAnnounced();
    if (const std::string error = overflow(); !error.empty()) {
        fail(error);
        return;
    }
    // Straight from the reply into the buffer, digested on the way: each byte is copied once.
    const qint64 available = reply_->bytesAvailable();
    if (available <= 0)
        return;
    received_ += available;
    if (const std::string error = overflow(); !error.empty()) {
        fail(error);
        return;
    }
    const std::size_t at = bytes_.size();
    bytes_.resize(at + static_cast<std::size_t>(available));
    const qint64 got = reply_->read(reinterpret_cast<char*>(bytes_.data() + at), available);
    const std::size_t kept = static_cast<std::size_t>(std::max<qint64>(got, 0));
    bytes_.resize(at + kept);
    received_ -= available - static_cast<std::int64_t>(kept);
    digest_.add(bytes_.data() + at, kept);
}

// Reserves the whole announced body at once, so the buffer never grows by copying itself
// (which would hold the old and the new buffer together at the end of a large pack).
void QtDownload::reserveAnnounced() {
    bool known = false;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || length < 0)
        return;
    announced_ = length;
    if (length > 0 && length <= maxBytes_)
        bytes_.reserve(static_cast<std::size_t>(length));
}

std::string QtDownload::overflow() const {
    if (announced_ > maxBytes_ || received_ > maxBytes_) {
        return "the transfer is larger than " + std::to_string(maxBytes_) + " bytes";
    }
    if (announced_ >= 0 && received_ > announced_) {
        return "the transfer brought more than the " + std::to_string(announced_) +
               " bytes it announced";
    }
    return {};
}

void QtDownload::onProgress(qint64, qint64 total) {
    if (done_)
        return;
    if (total > 0)
        total_ = total;
    const auto progress = handlers_.progress;  // the handler may abort() the transfer
    callGuarded("network", "progress handler", progress, received_, total_);
}

void QtDownload::onFinished() {
    if (!reply_ || done_)
        return;
    const auto keep = shared_from_this();  // a failure below may drop the last other owner
    onReadyRead();
    if (done_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply_->error() != QNetworkReply::NoError) {
        fail(status > 0
                 ? "HTTP " + std::to_string(status) + " " + reply_->errorString().toStdString()
                 : reply_->errorString().toStdString());
        return;
    }
    if (status < 200 || status > 299) {
        fail("HTTP " + std::to_string(status));
        return;
    }
    if (total_ > 0 && received_ != total_) {
        fail("incomplete transfer: " + std::to_string(received_) + " of " + std::to_string(total_) +
             " bytes");
        return;
    }
    if (total_ <= 0)
        total_ = received_;
    sha256_ = digest_.hex();
    auto completed = handlers_.completed;
    Bytes bytes = std::move(bytes_);
    finish();
    callGuarded("network", "completion handler", completed, std::move(bytes));
    self_.reset();  // may destroy this
}

void QtDownload::fail(const std::string& error) {
    if (done_)
        return;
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
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    handlers_ = {};
    Bytes().swap(bytes_);
}

void QtDownload::abort() {
    if (done_)
        return;
    finish();
    auto keep = shared_from_this();
    self_.reset();
}

}  // namespace miraty::platform::qt
