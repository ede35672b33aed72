#pragma once
// The network: probes, downloads and form posts all run on libcurl, on the one transfer thread
// of a TransferEngine, whose progress and end are posted to the event thread. TLS certificates
// are always verified; the deployment's own certificate authority (a PEM file) is trusted
// beside the system's ones. Proxies come from the environment (https_proxy, http_proxy,
// no_proxy) as libcurl reads them. Time limits run on the event loop's clock, so a manual clock
// decides them in tests. Destroying the network drops every transfer still running, at once
// and without a handler.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/network.h"
#include "platform/qt/loop/keyed_handlers.h"
#include "platform/qt/transfers/http_transfer.h"

namespace miraty::platform::qt {

class QtEventLoop;
class QtDownload;
class TransferEngine;

class QtNetwork : public QObject, public platform::Network {
    Q_OBJECT
  public:
    // caCertificate: PEM file of an extra trusted authority, or empty.
    QtNetwork(QtEventLoop& loop, const std::string& caCertificate, QObject* parent = nullptr);
    ~QtNetwork() override;

    void probe(const std::string& url, int timeoutMs, std::function<void(bool)> done) override;
    std::shared_ptr<Download> download(const std::string& url, DownloadHandlers handlers,
                                       int timeoutMs = 0,
                                       std::int64_t maxBytes = kMaxDownloadBytes) override;
    std::shared_ptr<Download> downloadToFile(const std::string& url, const std::string& file,
                                             DownloadHandlers handlers, int timeoutMs = 0,
                                             std::int64_t maxBytes = kMaxDownloadBytes,
                                             const std::string& expectedSha256 = {}) override;
    void postForm(const std::string& url, const FormFields& fields, int timeoutMs,
                  std::function<void(const PostResult&)> done) override;
    void openInBrowser(const std::string& url) override;
    void onNetworkChange(const std::string& key, std::function<void()> handler) override;
    std::string pathSegment(const std::string& text) const override;

    // --- tests ---
    // Runs the network-change handlers as a real change would.
    void notifyNetworkChange();
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Requests sent and not yet finished, download workers not yet ended included.
    int requestsInFlight() const;
    // Trusts one more authority (PEM file); false when it cannot be read.
    bool addCaCertificate(const std::string& pemFile);
    // The limits of the transfers started from now on (tests shorten the time-based ones).
    void setTransferLimits(const TransferLimits& limits) { limits_ = limits; }

  private:
    std::shared_ptr<Download> startDownload(TransferRequest request, DownloadHandlers handlers,
                                            int timeoutMs);
    using Ended = std::function<void(TransferResult)>;
    // Starts a transfer on the engine; ended runs on the event thread unless it is cancelled
    // first. progressOf: the download its progress goes to, if any.
    std::shared_ptr<HttpTransfer> startTransfer(TransferRequest request, Ended ended,
                                                std::weak_ptr<QtDownload> progressOf = {});
    void watchSystemChanges();
    // The trusted authorities for the transfers: the system's and the added ones, made once
    // and shared.
    std::shared_ptr<const TrustedAuthorities> authorities();
    // Posted from the transfer thread.
    void transferProgressed(std::uint64_t id);
    void transferEnded(std::uint64_t id);

    struct Request {
        std::shared_ptr<HttpTransfer> transfer;
        std::weak_ptr<QtDownload> download;
        Ended ended;
    };

    QtEventLoop& loop_;
    std::vector<std::string> addedAuthorities_;  // DER
    std::shared_ptr<const TrustedAuthorities> authorities_;
    TransferLimits limits_;
    std::map<std::uint64_t, Request> requests_;
    std::uint64_t nextRequest_ = 1;
    std::unique_ptr<TransferEngine> engine_;
    std::vector<std::string> opened_;
    KeyedHandlers<std::function<void()>> changeHandlers_;
    bool watching_ = false;
};

// application/x-www-form-urlencoded body: every byte outside A-Z a-z 0-9 - . _ ~ is
// percent-encoded (so '+', '&', '=' and spaces in values arrive as sent).
std::string encodeForm(const FormFields& fields);

}  // namespace miraty::platform::qt
