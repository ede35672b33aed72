/*
 * Sends probes, downloads and form posts through one TransferEngine and brings their outcomes back
 * to the event thread. startTransfer() numbers each request, files it in requests_ and hands its
 * transfer to the engine; the engine's thread answers with queued calls carrying that number,
 * which transferProgressed() and transferEnded() look up again. requests_ and the cached
 * authorities have no lock, so the methods that use them belong on the event thread. Probes and
 * posts race their answer against a timer through Once, while a download leaves its time limit to
 * QtDownload. Opening the browser and watching for network changes go through Qt instead.
 */
#include "platform/qt/transfers/qt_network.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_ANDROID)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

#include "platform/qt/loop/guarded_call.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/transfers/qt_download.h"
#include "platform/qt/transfers/transfer_engine.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Runs done once: by the first of the reply and the time limit.
template <class Result>
struct Once {
    std::function<void(Result)> done;
    bool fired = false;
    // 0 while no time limit is pending: none was asked for, or it has just fired.
    TimerId timer = 0;
    // Held so that a timeout can cancel it. The callback that owns this object sits in the
    // requests_ entry, not in the transfer, so the two do not keep each other alive.
    std::shared_ptr<HttpTransfer> transfer;

    // The first outcome wins: cancels the time limit, drops the transfer, then runs done.
    template <class Value>
    void finish(EventLoop& loop, const Value& value, const char* what) {
        if (fired)
            return;
        // Set before anything else runs: a transfer cancelled by the time limit may still report
        // its end later, and that second outcome has to stop at the check above.
        fired = true;
        if (timer)
            loop.cancel(timer);
        if (transfer)
            transfer->cancel();
        callGuarded("network", std::string(what) + " handler", done, value);
    }
};

// The most a post's answer may bring (the report server answers with a line).
constexpr std::int64_t kMaxPostAnswerBytes = 1024 * 1024;

// Every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded.
std::string percentEncoded(const std::string& text) {
    // Works on the bytes of the text, so a two-byte UTF-8 letter gives two escapes, and a space
    // becomes %20 rather than '+'.
    return QUrl::toPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

}  // namespace

// A slash is encoded too, so "a/b" stays one segment, "a%2Fb".
std::string QtNetwork::pathSegment(const std::string& text) const {
    return percentEncoded(text);
}

// Fields keep the order of the container: a = "1 2" and b = "x&y" give "a=1%202&b=x%26y".
std::string encodeForm(const FormFields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // True for the first field only, since even an empty name and value add '='.
        if (!body.empty())
            body += '&';
        body += percentEncoded(name) + '=' + percentEncoded(value);
    }
    return body;
}

QtNetwork::QtNetwork(QtEventLoop& loop, const std::string& caCertificate, QObject* parent)
    : QObject(parent), loop_(loop), engine_(std::make_unique<TransferEngine>()) {
    // The result is not used: a file that cannot be read is traced and the network is still built.
    if (!caCertificate.empty())
        addCaCertificate(caCertificate);
}

QtNetwork::~QtNetwork() {
    // Downloads still on their way end without a handler; the engine drops every transfer and
    // its thread ends with it, posting nothing that could run after this. A download its owner
    // still holds touches nothing of this or the loop later.
    for (auto& [id, request] : requests_)
        if (const auto download = request.download.lock())
            download->abort();
    // Joins the transfer thread, so from here on no other thread uses the transfers or posts to
    // this object.
    engine_.reset();
    // The ended callbacks still filed here are destroyed without being called.
    requests_.clear();
}

// Takes every certificate of the file, one after the other, and keeps each as DER. A file with
// none counts as a failure and leaves the trusted set as it was.
bool QtNetwork::addCaCertificate(const std::string& pemFile) {
    std::FILE* file = std::fopen(pemFile.c_str(), "rb");
    if (!file) {
        trace("network", "cannot read certificate authority " + pemFile);
        return false;
    }
    std::vector<std::string> der;
    while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        // Starting from null makes i2d_X509 allocate the buffer itself, which is why it is
        // released with OPENSSL_free after the copy.
        unsigned char* out = nullptr;
        const int size = i2d_X509(certificate, &out);
        if (size > 0)
            der.emplace_back(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
        OPENSSL_free(out);
        X509_free(certificate);
    }
    std::fclose(file);
    if (der.empty()) {
        trace("network", "no certificate in " + pemFile);
        return false;
    }
    // Appended without looking for duplicates; the list is kept for good because authorities()
    // rebuilds the shared set from it.
    addedAuthorities_.insert(addedAuthorities_.end(), der.begin(), der.end());
    authorities_.reset();  // transfers from now on trust it too
    return true;
}

int QtNetwork::requestsInFlight() const {
    return static_cast<int>(requests_.size());
}

// Builds the set on first use and after each added authority. Transfers share it read-only, and
// one already started keeps the set it was given even when authorities_ is reset.
std::shared_ptr<const TrustedAuthorities> QtNetwork::authorities() {
    if (!authorities_) {
        std::vector<std::string> der = addedAuthorities_;
#if defined(Q_OS_ANDROID)
        // The system's authorities are where OpenSSL does not look: the transfers take Qt's list.
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates())
            der.push_back(certificate.toDer().toStdString());
#endif
        authorities_ = std::make_shared<const TrustedAuthorities>(std::move(der));
    }
    return authorities_;
}

// The one way into the engine for probes, posts and downloads. Authorities and limits are copied
// into the request here, so later changes to them reach only later transfers.
std::shared_ptr<HttpTransfer> QtNetwork::startTransfer(TransferRequest request, Ended ended,
                                                       std::weak_ptr<QtDownload> progressOf) {
    // Numbers only go up, so a queued call that arrives late cannot hit a newer request.
    const std::uint64_t id = nextRequest_++;
    request.authorities = authorities();
    request.limits = limits_;
    // The transfer thread only posts: its notifications run here, on the event thread, and not
    // at all once this is gone.
    auto post = [this, id](void (QtNetwork::*call)(std::uint64_t)) {
        return [this, id, call] {
            QMetaObject::invokeMethod(
                this, [this, id, call] { (this->*call)(id); }, Qt::QueuedConnection);
        };
    };
    auto transfer = std::make_shared<HttpTransfer>(
        std::move(request), post(&QtNetwork::transferProgressed), post(&QtNetwork::transferEnded));
    // Has to be filed before control returns to the event loop, because a queued call whose number
    // is not found is ignored.
    requests_[id] = Request{transfer, std::move(progressOf), std::move(ended)};
    engine_->start(transfer);
    return transfer;
}

// Asks with HEAD, so no body is needed. A status of 404 or 500 still reports true; a status of 0
// reports false. Without a positive timeoutMs no timer of this object limits the wait.
void QtNetwork::probe(const std::string& url, int timeoutMs, std::function<void(bool)> done) {
    auto once = std::make_shared<Once<bool>>();
    once->done = std::move(done);
    auto report = [this, once](bool reachable) { once->finish(loop_, reachable, "probe"); };
    TransferRequest request;
    request.url = url;
    request.method = Method::Head;
    request.maxBytes = kMaxDownloadBytes;
    // Any HTTP answer means the server is there; no answer (refused, TLS failure) means not.
    once->transfer = startTransfer(std::move(request),
                                   [report](TransferResult result) { report(result.status > 0); });
    if (timeoutMs > 0)
        once->timer = loop_.after(timeoutMs, [once, report] {
            // This timer has already fired, so finish() must not cancel it.
            once->timer = 0;
            report(false);
        });
}

std::shared_ptr<Download> QtNetwork::download(const std::string& url, DownloadHandlers handlers,
                                              int timeoutMs, std::int64_t maxBytes) {
    TransferRequest request;
    request.url = url;
    request.maxBytes = maxBytes;
    return startDownload(std::move(request), std::move(handlers), timeoutMs);
}

std::shared_ptr<Download> QtNetwork::downloadToFile(const std::string& url, const std::string& file,
                                                    DownloadHandlers handlers, int timeoutMs,
                                                    std::int64_t maxBytes,
                                                    const std::string& expectedSha256) {
    TransferRequest request;
    request.url = url;
    request.maxBytes = maxBytes;
    request.toFile = file;
    request.expectedSha256 = expectedSha256;
    return startDownload(std::move(request), std::move(handlers), timeoutMs);
}

// The request refers to the download only weakly, so an entry in requests_ does not keep it alive,
// and an end that finds it gone is dropped.
std::shared_ptr<Download> QtNetwork::startDownload(TransferRequest request,
                                                   DownloadHandlers handlers, int timeoutMs) {
    auto download = std::make_shared<QtDownload>(loop_, std::move(handlers));
    std::weak_ptr<QtDownload> weak = download;
    auto transfer = startTransfer(
        std::move(request),
        [weak](TransferResult result) {
            if (const auto d = weak.lock())
                d->ended(std::move(result));
        },
        weak);
    // Comes after the transfer has been started, yet before any of its news: progress and end are
    // queued calls, which cannot run until this thread is back in its event loop.
    download->start(transfer, timeoutMs);
    return download;
}

void QtNetwork::transferProgressed(std::uint64_t id) {
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    // Own reference, so the transfer stays valid here whatever the calls below do to the entry.
    const std::shared_ptr<HttpTransfer> transfer = it->second.transfer;
    transfer->progressSeen();
    if (const auto download = it->second.download.lock())
        download->progressed(transfer->received(), transfer->total());
}

// Result and callback are taken out and the entry erased before the callback runs, so the callback
// finds the request no longer counted in requestsInFlight() and may start new ones freely.
void QtNetwork::transferEnded(std::uint64_t id) {
    const auto it = requests_.find(id);
    if (it == requests_.end())
        return;
    TransferResult result = it->second.transfer->takeResult();
    const Ended ended = std::move(it->second.ended);
    requests_.erase(it);
    if (ended)
        ended(std::move(result));
}

// done gets one PostResult, from the answer or from the time limit. An error text is set only when
// the transfer was not ok; on a timeout httpStatus keeps its default.
void QtNetwork::postForm(const std::string& url, const FormFields& fields, int timeoutMs,
                         std::function<void(const PostResult&)> done) {
    auto once = std::make_shared<Once<const PostResult&>>();
    once->done = std::move(done);
    auto report = [this, once](const PostResult& result) { once->finish(loop_, result, "post"); };
    TransferRequest request;
    request.url = url;
    request.method = Method::Post;
    request.body = encodeForm(fields);
    request.contentType = "application/x-www-form-urlencoded";
    request.maxBytes = kMaxPostAnswerBytes;
    once->transfer = startTransfer(std::move(request), [report](TransferResult transfer) {
        PostResult result;
        result.httpStatus = transfer.status;
        result.ok = transfer.ok;
        if (!result.ok)
            result.error = transfer.error;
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
    // Recorded first, so openedUrls() also lists addresses that were only traced or failed to
    // open.
    opened_.push_back(url);
    // The variable counts as soon as it exists, whatever its value.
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
    // Set before the attempt, so a system without a backend is tried and traced once, not for
    // every handler attached.
    watching_ = true;
    if (!QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        trace("network", "no network-change notifications on this system");
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    // With this as the context object, Qt drops the connection when the network is destroyed.
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this] { notifyNetworkChange(); });
}

void QtNetwork::notifyNetworkChange() {
    for (const auto& h : changeHandlers_.snapshot())
        callGuarded("network", "network-change handler", h);
}

}  // namespace miraty::platform::qt
