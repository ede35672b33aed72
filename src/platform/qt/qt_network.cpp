#include "platform/qt/qt_network.h"

#include <signal.h>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/guarded_call.h"
#include "platform/qt/qt_download.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Runs done once: by the first of the reply and the time limit.
template <class Result>
struct Once {
    std::function<void(Result)> done;
    bool fired = false;
    TimerId timer = 0;
    QPointer<QNetworkReply> reply;

    // The first outcome wins: cancels the time limit, drops the reply, then runs done.
    template <class Value>
    void finish(EventLoop& loop, const Value& value, const char* what) {
        if (fired)
            return;
        fired = true;
        if (timer)
            loop.cancel(timer);
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        callGuarded("network", std::string(what) + " handler", done, value);
    }
};

// Every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string percentEncoded(const std::string& text) {
    return QUrl::toPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

}  // namespace

std::string QtNetwork::pathSegment(const std::string& text) const {
    return percentEncoded(text);
}

std::string encodeForm(const FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += percentEncoded(name) + '=' + percentEncoded(value);
    }
    return body;
}

QtNetwork::QtNetwork(QtEventLoop& loop, const std::string& caCertificate, QObject* parent)
    : QObject(parent),
      loop_(loop),
      manager_(this),
      tls_(QSslConfiguration::defaultConfiguration()) {
    tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caCertificate.empty())
        addCaCertificate(caCertificate);
}

QtNetwork::~QtNetwork() {
    // Downloads still on their way end without a handler, and their workers are cancelled and
    // waited for: cancelling wakes them wherever they wait, and they post nothing that could run
    // after this. A download its owner still holds touches nothing of this or the loop later.
    for (auto& [id, worker] : workers_) {
        worker.transfer->cancel();
        if (const auto download = worker.download.lock())
            download->abort();
    }
    for (auto& [id, worker] : workers_)
        if (worker.thread.joinable())
            worker.thread.join();
    workers_.clear();
    // Requests still on their way are deleted before the manager stops its connection thread:
    // that thread may be waiting for this one to take a reply's signal (the end of a TLS
    // handshake), which only deleting the reply releases. Their handlers run no more.
    for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>()) {
        reply->disconnect();
        delete reply;
    }
    manager_.clearConnectionCache();
}

bool QtNetwork::addCaCertificate(const std::string& pemFile) {
    QFile file(QString::fromStdString(pemFile));
    if (!file.open(QIODevice::ReadOnly)) {
        trace("network", "cannot read certificate authority " + pemFile);
        return false;
    }
    const QByteArray pem = file.readAll();
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty()) {
        trace("network", "no certificate in " + pemFile);
        return false;
    }
    tls_.addCaCertificates(certificates);
    for (const QSslCertificate& certificate : certificates)
        addedAuthorities_.push_back(certificate.toDer().toStdString());
    authorities_.reset();             // downloads from now on trust it too
    manager_.clearConnectionCache();  // connections refused before may now be trusted
    return true;
}

QNetworkRequest QtNetwork::request(const std::string& url) const {
    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    request.setSslConfiguration(tls_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(0);  // limits run on the event loop's clock
    return request;
}

int QtNetwork::requestsInFlight() const {
    const QList<QNetworkReply*> replies = manager_.findChildren<QNetworkReply*>();
    return static_cast<int>(std::count_if(replies.begin(), replies.end(),
                                          [](const QNetworkReply* r) { return r->isRunning(); })) +
           static_cast<int>(workers_.size());
}

void QtNetwork::probe(const std::string& url, int timeoutMs, std::function<void(bool)> done) {
    auto once = std::make_shared<Once<bool>>();
    once->done = std::move(done);
    QNetworkReply* reply = manager_.head(request(url));
    once->reply = reply;
    auto report = [this, once](bool reachable) { once->finish(loop_, reachable, "probe"); };
    // Any HTTP answer means the server is there; no answer (refused, TLS failure) means not.
    connect(reply, &QNetworkReply::finished, this, [reply, report] {
        report(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    });
    if (timeoutMs > 0)
        once->timer = loop_.after(timeoutMs, [once, report] {
            once->timer = 0;
            report(false);
        });
}

std::shared_ptr<const TrustedAuthorities> QtNetwork::authorities() {
    if (!authorities_) {
        std::vector<std::string> der = addedAuthorities_;
#if defined(Q_OS_ANDROID)
        // The system's authorities are where OpenSSL does not look: the workers take Qt's list.
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates())
            der.push_back(certificate.toDer().toStdString());
#endif
        authorities_ = std::make_shared<const TrustedAuthorities>(std::move(der));
    }
    return authorities_;
}

std::shared_ptr<Download> QtNetwork::download(const std::string& url, DownloadHandlers handlers,
                                              int timeoutMs, std::int64_t maxBytes) {
    const std::uint64_t id = nextWorker_++;
    // The worker only posts: its notifications run here, on the event thread.
    auto post = [this, id](void (QtNetwork::*call)(std::uint64_t)) {
        return [this, id, call] {
            QMetaObject::invokeMethod(
                this, [this, id, call] { (this->*call)(id); }, Qt::QueuedConnection);
        };
    };
    auto transfer = std::make_shared<HttpTransfer>(TransferRequest{url, maxBytes, authorities()},
                                                   post(&QtNetwork::transferProgressed),
                                                   post(&QtNetwork::transferEnded));
    auto download = std::make_shared<QtDownload>(loop_, std::move(handlers));
    Worker& worker = workers_[id];
    worker.transfer = transfer;
    worker.download = download;
    download->start(transfer, timeoutMs);
    try {
        worker.thread = std::thread([transfer] {
            // A write to a connection the peer or cancel() has closed fails with an error
            // rather than a signal that would end the app.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            transfer->run();
        });
    } catch (const std::exception& e) {
        workers_.erase(id);
        TransferResult failure;
        failure.error = std::string("cannot start the download: ") + e.what();
        loop_.post([download, failure] { download->ended(failure); });
    }
    return download;
}

void QtNetwork::transferProgressed(std::uint64_t id) {
    const auto it = workers_.find(id);
    if (it == workers_.end())
        return;
    const std::shared_ptr<HttpTransfer> transfer = it->second.transfer;
    transfer->progressSeen();
    if (const auto download = it->second.download.lock())
        download->progressed(transfer->received(), transfer->total());
}

void QtNetwork::transferEnded(std::uint64_t id) {
    const auto it = workers_.find(id);
    if (it == workers_.end())
        return;
    if (it->second.thread.joinable())
        it->second.thread.join();  // it has just posted this, its last act
    TransferResult result = it->second.transfer->takeResult();
    const std::shared_ptr<QtDownload> download = it->second.download.lock();
    workers_.erase(it);
    if (download)
        download->ended(std::move(result));
}

void QtNetwork::postForm(const std::string& url, const FormFields& fields, int timeoutMs,
                         std::function<void(const PostResult&)> done) {
    auto once = std::make_shared<Once<const PostResult&>>();
    once->done = std::move(done);
    QNetworkRequest req = request(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = manager_.post(req, QByteArray::fromStdString(encodeForm(fields)));
    once->reply = reply;
    auto report = [this, once](const PostResult& result) { once->finish(loop_, result, "post"); };
    connect(reply, &QNetworkReply::finished, this, [reply, report] {
        PostResult result;
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.ok = reply->error() == QNetworkReply::NoError && result.httpStatus >= 200 &&
                    result.httpStatus <= 299;
        if (!result.ok)
            result.error = result.httpStatus > 0 && reply->error() == QNetworkReply::NoError
                               ? "HTTP " + std::to_string(result.httpStatus)
                               : reply->errorString().toStdString();
        report(result);
    });
    if (timeoutMs > 0)
        once->timer = loop_.after(timeoutMs, [once, report] {
            once->timer = 0;
            PostResult result;
            result.error = "timed out";
            report(result);
        });
}

void QtNetwork::openInBrowser(const std::string& url) {
    opened_.push_back(url);
    if (std::getenv("MIRATY_NO_BROWSER") || QGuiApplication::platformName() == "offscreen") {
        trace("network", "browser: " + url);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        trace("network", "cannot open " + url);
}

void QtNetwork::onNetworkChange(const std::string& key, std::function<void()> handler) {
    changeHandlers_.attach(key, std::move(handler));
    watchSystemChanges();
}

void QtNetwork::watchSystemChanges() {
    if (watching_)
        return;
    watching_ = true;
    if (!QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        trace("network", "no network-change notifications on this system");
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this] { notifyNetworkChange(); });
}

void QtNetwork::notifyNetworkChange() {
    for (const auto& h : changeHandlers_.snapshot())
        callGuarded("network", "network-change handler", h);
}

}  // namespace miraty::platform::qt
