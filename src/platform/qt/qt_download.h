#pragma once
// One streaming download on a QNetworkReply: bytes collected in memory, progress announced,
// and exactly one of completed or failed (none after abort()). A body announced or growing
// past its maximum, or past its announced length, fails at once and its bytes are dropped.
#include <QNetworkReply>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "platform/digest.h"
#include "platform/event_loop.h"
#include "platform/network.h"

namespace miraty::platform::qt {

class QtEventLoop;

class QtDownload : public platform::Download, public std::enable_shared_from_this<QtDownload> {
  public:
    QtDownload(QtEventLoop& loop, DownloadHandlers handlers, std::int64_t maxBytes);
    ~QtDownload() override;

    // Follows reply until it ends; a positive timeoutMs fails the transfer after that long.
    void start(QNetworkReply* reply, int timeoutMs);

    std::int64_t bytesReceived() const override { return received_; }
    std::int64_t bytesTotal() const override { return total_; }
    void abort() override;
    std::string sha256Hex() const override { return sha256_; }

  private:
    void onReadyRead();
    void reserveAnnounced();
    // The failure text when the body is (or is announced to be) larger than allowed.
    std::string overflow() const;
    void onProgress(qint64 received, qint64 total);
    void onFinished();
    void fail(const std::string& error);
    void finish();

    QtEventLoop& loop_;
    DownloadHandlers handlers_;
    QPointer<QNetworkReply> reply_;
    Bytes bytes_;
    Sha256 digest_;       // of bytes_, as they arrive
    std::string sha256_;  // its hex, once the body is complete
    std::int64_t maxBytes_;
    std::int64_t announced_ = -1;  // Content-Length, when the server sent one
    std::int64_t received_ = 0;
    std::int64_t total_ = 0;
    bool done_ = false;
    TimerId timer_ = 0;
    std::shared_ptr<QtDownload> self_;  // keeps the transfer alive until it ends
};

}  // namespace miraty::platform::qt
