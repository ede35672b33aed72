#pragma once
// One HTTP(S) GET run on the calling thread (a download's own worker thread) with cpp-httplib
// and OpenSSL. The certificate chain and the host name are always verified, against the
// authorities given. Redirects are followed, but never from https to http. The body
// is kept in memory, reserved at its announced length, and digested as it arrives. A body
// announced or growing past its maximum, or past its announced length, ends the transfer at
// once. A status outside 2xx is a failure.
//
// cancel() may come from any thread and ends the transfer promptly: no more pieces are taken
// and the socket is shut down, which wakes the worker wherever it waits (connecting, the TLS
// handshake, reading). A connection silent for kSilenceLimitSeconds fails too, so the worker
// never waits for ever.
//
// The worker tells its owner of progress and of the end through the two notifications, which
// run on the worker and must do no more than post to the owner's thread. The owner reads the
// counts at any time and takes the result once the end was notified.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "platform/files.h"
#include "platform/trailing_digest.h"

struct x509_st;
struct x509_store_st;

namespace miraty::platform::qt {

inline constexpr int kSilenceLimitSeconds = 60;

// The certificate authorities a transfer trusts beside the system's ones (OpenSSL's folder of
// them, where Qt finds them too on Linux), made once from DER certificates and shared by every
// transfer: they are decoded the first time a worker needs them, then only referred to.
class TrustedAuthorities {
  public:
    explicit TrustedAuthorities(std::vector<std::string> derCertificates);
    ~TrustedAuthorities();
    TrustedAuthorities(const TrustedAuthorities&) = delete;
    TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

    // Any thread: a new certificate store holding them all, for one TLS context to own.
    x509_store_st* newStore() const;

  private:
    std::vector<std::string> der_;
    mutable std::once_flag decoded_;
    mutable std::vector<x509_st*> certificates_;
};

struct TransferRequest {
    std::string url;
    std::int64_t maxBytes = 0;
    std::shared_ptr<const TrustedAuthorities> authorities;
};

struct TransferResult {
    bool ok = false;
    Bytes bytes;            // the whole body, when ok
    std::string sha256Hex;  // its digest, when ok
    std::string error;      // the failure, when !ok
};

class HttpTransfer {
  public:
    using Notify = std::function<void()>;
    HttpTransfer(TransferRequest request, Notify progressed, Notify ended);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // The worker: runs the transfer to its end, then notifies the end (last thing it does
    // with this object apart from releasing it).
    void run();
    // Any thread.
    void cancel();
    std::int64_t received() const { return received_.load(std::memory_order_relaxed); }
    // The announced length; 0 while none is known.
    std::int64_t total() const { return total_.load(std::memory_order_relaxed); }
    // The owner has taken the progress notified: the next piece may notify again.
    void progressSeen() { progressPending_.store(false); }
    // The owner's thread, after the end was notified.
    TransferResult takeResult();

  private:
    // One request; the next address when the answer redirects there.
    std::string request(const std::string& url, bool& redirected);
    bool takeHeaders(int status, std::int64_t announced);
    bool takePiece(const char* data, std::size_t size);
    void notifyProgress(bool force);
    std::string overflow() const;
    void failWith(std::string error);
    // The socket in use (a duplicate descriptor of it, so it cannot be reused under us), for
    // cancel() to shut down.
    void watchSocket(int socket);
    void forgetSocket();
    bool cancelled() const { return cancelled_.load(); }

    TransferRequest request_;
    Notify progressed_, ended_;

    std::atomic<bool> cancelled_{false};
    std::mutex socketMutex_;
    int socket_ = -1;  // under socketMutex_

    std::atomic<std::int64_t> received_{0};
    std::atomic<std::int64_t> total_{0};
    std::atomic<bool> progressPending_{false};
    std::int64_t notifiedAt_ = 0;  // worker only
    std::chrono::steady_clock::time_point notifiedWhen_;

    // The worker's until the end is notified, then the owner's.
    std::int64_t announced_ = -1;
    int status_ = 0;
    std::string location_;
    std::string error_;
    Bytes bytes_;
    Sha256 digest_;                             // of a body not reserved in advance
    std::unique_ptr<TrailingDigest> trailing_;  // of one reserved at its announced length
    TransferResult result_;
};

}  // namespace miraty::platform::qt
