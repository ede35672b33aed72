#include "platform/qt/http_transfer.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

// cpp-httplib as Debian builds it: the TLS parts are compiled into the library, so the header
// has to be seen with the same configuration.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

namespace miraty::platform::qt {
namespace {

// Redirects followed before the transfer fails (as many as Qt's network access allows).
constexpr int kMaxRedirects = 50;
// Bodies announced at least this long are digested on a thread of their own.
constexpr std::int64_t kTrailingDigestFrom = 4 * 1024 * 1024;
// Progress is told when the headers arrive, then once this many bytes have come or this long
// has passed since it was last told, whichever is first (a slow transfer moves its bar with
// each piece, a fast one does not flood the event thread).
constexpr std::int64_t kProgressStep = 256 * 1024;
constexpr std::chrono::milliseconds kProgressPause{10};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The system's authorities as a folder of certificates named by their subject's hash, where
// the one a chain needs is read when it is needed (rather than a bundle of them all, read and
// decoded at every connection); empty when the system keeps none there.
std::string systemAuthoritiesFolder() {
    const char* fromEnvironment = std::getenv(X509_get_default_cert_dir_env());
    std::string folder =
        fromEnvironment && *fromEnvironment ? fromEnvironment : X509_get_default_cert_dir();
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

// What went wrong with a request that brought no answer, or an answer cut short.
std::string failureText(const httplib::ClientImpl& client, httplib::Error error,
                        const std::string& host) {
    switch (error) {
        case httplib::Error::Connection:
            return "cannot connect to " + host;
        case httplib::Error::ConnectionTimeout:
            return "no connection to " + host + " in time";
        case httplib::Error::Read:
            return "the connection broke off";
        case httplib::Error::Write:
            return "the request could not be sent";
        case httplib::Error::SSLConnection:
            return "the secure connection to " + host + " failed";
        case httplib::Error::SSLServerVerification: {
            const long verify =
                static_cast<const httplib::SSLClient&>(client).get_openssl_verify_result();
            return "the server's certificate is refused: " +
                   std::string(verify != X509_V_OK ? X509_verify_cert_error_string(verify)
                                                   : "it is not for " + host);
        }
        default:
            return httplib::to_string(error);
    }
}

std::string requestTarget(const QUrl& url) {
    std::string target = url.path(QUrl::FullyEncoded).toStdString();
    if (target.empty())
        target = "/";
    if (url.hasQuery())
        target += "?" + url.query(QUrl::FullyEncoded).toStdString();
    return target;
}

}  // namespace

TrustedAuthorities::TrustedAuthorities(std::vector<std::string> derCertificates)
    : der_(std::move(derCertificates)) {}

TrustedAuthorities::~TrustedAuthorities() {
    for (X509* certificate : certificates_)
        X509_free(certificate);
}

X509_STORE* TrustedAuthorities::newStore() const {
    std::call_once(decoded_, [this] {
        for (const std::string& der : der_) {
            const auto* p = reinterpret_cast<const unsigned char*>(der.data());
            if (X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size())))
                certificates_.push_back(certificate);
        }
    });
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    for (X509* certificate : certificates_)
        X509_STORE_add_cert(store, certificate);  // a duplicate is refused, which is fine
    return store;
}

HttpTransfer::HttpTransfer(TransferRequest request, Notify progressed, Notify ended)
    : request_(std::move(request)), progressed_(std::move(progressed)), ended_(std::move(ended)) {}

HttpTransfer::~HttpTransfer() {
    forgetSocket();
}

void HttpTransfer::cancel() {
    std::lock_guard lock(socketMutex_);
    cancelled_.store(true);
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void HttpTransfer::watchSocket(int socket) {
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (socket_ >= 0 && cancelled_.load())
        ::shutdown(socket_, SHUT_RDWR);
}

void HttpTransfer::forgetSocket() {
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

void HttpTransfer::run() {
    std::string url = request_.url;
    for (int hop = 0;; ++hop) {
        bool redirected = false;
        std::string next = request(url, redirected);
        if (!redirected || !error_.empty() || cancelled())
            break;
        if (hop == kMaxRedirects) {
            failWith("too many redirects");
            break;
        }
        url = std::move(next);
    }
    if (error_.empty() && cancelled())
        error_ = "cancelled";
    if (error_.empty() && (status_ < 200 || status_ > 299))
        error_ = "HTTP " + std::to_string(status_);
    if (error_.empty() && announced_ >= 0 && received() != announced_)
        error_ = "incomplete transfer: " + std::to_string(received()) + " of " +
                 std::to_string(announced_) + " bytes";
    if (!error_.empty())
        trailing_.reset();  // the digest of a failed body is not wanted
    if (error_.empty()) {
        result_.sha256Hex = trailing_ ? trailing_->finish(bytes_.size()) : digest_.hex();
        trailing_.reset();
        if (result_.sha256Hex.empty())
            error_ = "the digest of the transfer failed";
    }
    result_.ok = error_.empty();
    if (result_.ok) {
        result_.bytes = std::move(bytes_);
    } else {
        result_.error = error_;
        result_.sha256Hex.clear();
    }
    Bytes().swap(bytes_);
    if (ended_)
        ended_();
}

std::string HttpTransfer::request(const std::string& address, bool& redirected) {
    const QUrl url(QString::fromStdString(address));
    const std::string scheme = url.scheme().toLower().toStdString();
    const bool secure = scheme == "https";
    if (!url.isValid() || (!secure && scheme != "http") || url.host().isEmpty()) {
        failWith("not an http or https address: " + address);
        return {};
    }
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const int port = url.port(secure ? 443 : 80);
    std::unique_ptr<httplib::ClientImpl> client;
    if (secure) {
        auto tls = std::make_unique<httplib::SSLClient>(host, port);
        tls->enable_server_certificate_verification(true);
        if (request_.authorities)
            if (X509_STORE* store = request_.authorities->newStore())
                SSL_CTX_set_cert_store(tls->ssl_context(), store);
        // The name is checked by OpenSSL as part of the chain (the subject alternative names,
        // the common name only where there are none), beside cpp-httplib's own looser check.
        X509_VERIFY_PARAM* param = SSL_CTX_get0_param(tls->ssl_context());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
        static const std::string systemFolder = systemAuthoritiesFolder();
        if (!systemFolder.empty())
            tls->set_ca_cert_path("", systemFolder);
        client = std::move(tls);
    } else {
        client = std::make_unique<httplib::ClientImpl>(host, port);
    }
    client->set_connection_timeout(kSilenceLimitSeconds, 0);
    client->set_read_timeout(kSilenceLimitSeconds, 0);
    client->set_write_timeout(kSilenceLimitSeconds, 0);
    // The request goes out at once, not held back until the handshake's last piece is
    // acknowledged.
    client->set_tcp_nodelay(true);
    client->set_keep_alive(false);
    client->set_follow_location(false);
    client->set_url_encode(false);  // the target is percent-encoded already
    client->set_socket_options([this](int socket) { watchSocket(socket); });

    status_ = 0;
    location_.clear();
    const httplib::Headers headers = {{"Accept-Encoding", "identity"}};
    const httplib::Result result = client->Get(
        requestTarget(url), headers,
        [this](const httplib::Response& response) {
            std::int64_t announced = -1;
            if (response.has_header("Content-Length")) {
                try {
                    announced = std::stoll(response.get_header_value("Content-Length"));
                } catch (...) {
                    announced = -1;
                }
            }
            if (isRedirect(response.status))
                location_ = response.get_header_value("Location");
            return takeHeaders(response.status, announced);
        },
        [this](const char* data, std::size_t size) { return takePiece(data, size); });
    forgetSocket();

    if (!error_.empty() || cancelled())
        return {};
    if (!location_.empty()) {
        const QUrl next = url.resolved(QUrl(QString::fromStdString(location_)));
        if (secure && next.scheme().toLower() != "https") {
            failWith("redirect from https to an insecure address refused");
            return {};
        }
        redirected = true;
        return next.toString(QUrl::FullyEncoded).toStdString();
    }
    // No answer, or a success answer cut short (other statuses fail in run()).
    if (status_ == 0 || (status_ >= 200 && status_ <= 299 && !result))
        failWith(failureText(*client, result.error(), host));
    return {};
}

// False stops the transfer before its body: a redirect, a failure status, or a body
// announced larger than allowed.
bool HttpTransfer::takeHeaders(int status, std::int64_t announced) {
    status_ = status;
    if (status < 200 || status > 299 || cancelled())
        return false;
    announced_ = announced;
    if (const std::string error = overflow(); !error.empty()) {
        failWith(error);
        return false;
    }
    // The whole announced body at once, so the buffer never grows by copying itself.
    if (announced > 0) {
        bytes_.reserve(static_cast<std::size_t>(announced));
        // The buffer stays where it is now (it never holds more than announced), so the digest
        // can follow the bytes on a thread of its own.
        if (announced >= kTrailingDigestFrom && !trailing_) {
            trailing_ = std::make_unique<TrailingDigest>(bytes_.data());
            if (!trailing_->running())
                trailing_.reset();
        }
    }
    total_.store(std::max<std::int64_t>(announced, 0));
    notifyProgress(true);
    return true;
}

bool HttpTransfer::takePiece(const char* data, std::size_t size) {
    if (cancelled())
        return false;
    const std::int64_t now = received() + static_cast<std::int64_t>(size);
    received_.store(now);
    if (const std::string error = overflow(); !error.empty()) {
        failWith(error);
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    if (trailing_)
        trailing_->filled(bytes_.size());
    else
        digest_.add(data, size);
    notifyProgress(false);
    return true;
}

void HttpTransfer::notifyProgress(bool force) {
    const std::int64_t now = received();
    const auto at = std::chrono::steady_clock::now();
    if (!force && now - notifiedAt_ < kProgressStep && at - notifiedWhen_ < kProgressPause)
        return;
    if (progressPending_.exchange(true))
        return;  // the owner has not taken the last one yet: it reads the newest counts then
    notifiedAt_ = now;
    notifiedWhen_ = at;
    if (progressed_)
        progressed_();
}

std::string HttpTransfer::overflow() const {
    const std::int64_t got = received();
    if (announced_ > request_.maxBytes || got > request_.maxBytes)
        return "the transfer is larger than " + std::to_string(request_.maxBytes) + " bytes";
    if (announced_ >= 0 && got > announced_)
        return "the transfer brought more than the " + std::to_string(announced_) +
               " bytes it announced";
    return {};
}

void HttpTransfer::failWith(std::string error) {
    if (error_.empty())
        error_ = std::move(error);
}

TransferResult HttpTransfer::takeResult() {
    return std::move(result_);
}

}  // namespace miraty::platform::qt
