#pragma once
// One HTTP(S) request (a probe's HEAD, a download's GET, a form's POST) as a libcurl easy
// handle, run by the network's one transfer thread (TransferEngine). The certificate chain and
// the host name are always verified, against the system's authorities and the ones given; the
// name is matched against the certificate's alternative names (its common name only where it
// has none). Redirects are followed up to kMaxRedirects hops, never from https to http. No
// coding is asked for or undone: a 2xx answer with any Content-Encoding, or with a
// Transfer-Encoding other than chunked, fails before a byte of its body is taken, and so does a
// 206 to a request that asked for no range or one that starts elsewhere than asked. A header line
// or the headers together over their limits fail at once, as does a body announced or growing past
// its maximum, or past its announced length, and a transfer slower than the low-speed limit for its
// whole span. A status outside 2xx fails a download.
//
// cancel() may come from any thread: it wakes the transfer thread, which drops the handle
// (closing its connection) at once, wherever the transfer waits. The transfer thread tells the
// owner of progress and of the end through the two notifications, which must do no more than
// post to the owner's thread. The owner reads the counts at any time and takes the result once
// the end was notified.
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
#include "platform/qt/transfers/body_file.h"

struct x509_st;
struct x509_store_st;

namespace miraty::platform::qt {

inline constexpr int kSilenceLimitSeconds = 60;
inline constexpr int kMaxRedirects = 50;

// The limits every transfer runs under; tests shorten the time-based ones.
struct TransferLimits {
    // A connection not made in this long fails.
    int silenceSeconds = kSilenceLimitSeconds;
    // A transfer moving fewer than lowSpeedBytes a second for lowSpeedSeconds fails.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    std::size_t maxHeaderLine = 100 * 1024;
    std::size_t maxHeaderBytes = 1024 * 1024;
};

// The certificate authorities a transfer trusts beside the system's ones (OpenSSL's folder of
// them), made once from DER certificates and shared by every transfer: they are decoded the
// first time a connection needs them, then only referred to.
class TrustedAuthorities {
  public:
    explicit TrustedAuthorities(std::vector<std::string> derCertificates);
    ~TrustedAuthorities();
    TrustedAuthorities(const TrustedAuthorities&) = delete;
    TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

    // Any thread: adds them all to a TLS context's store.
    void addTo(x509_store_st* store) const;

  private:
    std::vector<std::string> der_;
    mutable std::once_flag decoded_;
    mutable std::vector<x509_st*> certificates_;
};

enum class Method { Head, Get, Post };

struct TransferRequest {
    std::string url;
    Method method = Method::Get;
    std::string body;         // a post's
    std::string contentType;  // a post's
    std::int64_t maxBytes = 0;
    // Where a download's body goes as it arrives; empty: kept in memory.
    std::string toFile;
    // The digest of the whole body, when known: a file that holds a whole body with it is taken
    // without a request.
    std::string expectedSha256;
    std::shared_ptr<const TrustedAuthorities> authorities;
    TransferLimits limits;
};

struct TransferResult {
    bool ok = false;        // a 2xx answer arrived whole
    int status = 0;         // the last answer's status; 0 when none arrived
    Bytes bytes;            // the whole body, when ok and it was kept in memory
    std::int64_t size = 0;  // its length, when ok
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

    // Any thread.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    std::int64_t received() const { return received_.load(std::memory_order_relaxed); }
    // The announced length; 0 while none is known.
    std::int64_t total() const { return total_.load(std::memory_order_relaxed); }
    // The owner has taken the progress notified: the next piece may notify again.
    void progressSeen() { progressPending_.store(false); }
    // The owner's thread, after the end was notified.
    TransferResult takeResult();

    // --- the transfer thread ---
    // The configured easy handle (owned by this), or null with the failure ended.
    void* open();
    // The handle has finished with this libcurl result (CURLcode) and notifies the end; or
    // true, notifying nothing, when the transfer is to run again from the start (open()
    // anew): the rest of a file was refused because the server's copy changed.
    bool finished(int code);
    // Called once by the engine that runs this: cancel() wakes it.
    void setWake(std::function<void()> wake);

  private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    bool takeHeaderLine(const char* data, std::size_t size);
    bool takeHeaders();
    bool takePiece(const char* data, std::size_t size);
    // The answer continues the file held (a 206 for the held offset, length and validator).
    bool continuesHeld() const;
    std::string answerValidator() const;
    // The file already holds the whole body with the expected digest: taken as the result.
    bool takeWholeFile();
    // Why a 206 answer is not the rest of the file held, or the empty text; restart is set when
    // the server's copy changed (the whole body is then asked for once more).
    std::string partialProblem(bool& restart) const;
    void notifyProgress(bool force);
    // Why got bytes of the body are too many, or empty.
    std::string overflow(std::int64_t got) const;
    std::string failureText(int code) const;
    void failWith(std::string error);
    void end();

    TransferRequest request_;
    Notify progressed_, ended_;

    std::atomic<bool> cancelled_{false};
    std::mutex wakeMutex_;
    std::function<void()> wake_;  // under wakeMutex_

    std::atomic<std::int64_t> received_{0};
    std::atomic<std::int64_t> total_{0};
    std::atomic<bool> progressPending_{false};
    std::int64_t notifiedAt_ = 0;  // the transfer thread only
    std::chrono::steady_clock::time_point notifiedWhen_;

    // The transfer thread's until the end is notified, then the owner's.
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    char errorBuffer_[256] = {};
    // The answer whose headers are arriving or whose body is being taken.
    int status_ = 0;
    bool inBody_ = false;  // the headers of a 2xx answer were taken
    std::int64_t announced_ = -1;
    std::string encoding_;
    std::string transferCoding_;  // a Transfer-Encoding other than chunked
    std::size_t headerBytes_ = 0;
    std::string error_;
    Bytes bytes_;                                     // the body kept in memory
    Sha256 digest_;                                   // of the body kept in memory
    std::unique_ptr<BodyFile> file_;                  // the body's file
    BodyFile::Held held_;                             // what the file held when this transfer began
    std::string etag_, lastModified_, contentRange_;  // of the answer
    bool brokeRule_ = false;  // the body broke a limit: what it wrote is not kept
    bool restart_ = false;    // the rest was refused: run again from the start
    bool restarted_ = false;
    TransferResult result_;
};

}  // namespace miraty::platform::qt
