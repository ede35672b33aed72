#pragma once
// The network: a reachability probe, streaming downloads, form posts, opening a page in the
// system browser and network-change notifications. All results arrive on the event thread.
// TLS certificates are always verified.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/item.h"

namespace miraty::platform {

// Where a download to file keeps the validator of the bytes it holds.
inline std::string downloadValidatorPath(const std::string& file) {
    return Files::temporaryPath(file, "validator");
}

// Removes a download's file left on storage unless a later download can continue it (its
// validator is beside it).
inline void removeUnresumableDownload(const std::string& file) {
    if (!Files::exists(downloadValidatorPath(file)))
        Files::remove(file);
}

// Removes a download's file and its validator.
inline void removeDownload(const std::string& file) {
    Files::remove(downloadValidatorPath(file));
    Files::remove(file);
}

// The most bytes a download takes unless its caller says otherwise.
inline constexpr std::int64_t kMaxDownloadBytes = 64ll * 1024 * 1024;

// A running download. Its progress can be followed by a progress bar.
class Download : public ProgressSource {
  public:
    virtual void abort() = 0;  // no handler runs after abort()
    // SHA-256 of the body as lower-case hex, taken as the bytes arrived: set once completed
    // runs (empty before), so the caller need not go over the bytes again.
    virtual std::string sha256Hex() const = 0;
};

struct DownloadHandlers {
    std::function<void(std::int64_t received, std::int64_t total)> progress;  // may be empty
    std::function<void(Bytes bytes)> completed;  // all bytes (none when they went to a file)
    std::function<void(const std::string& error)> failed;
};

struct PostResult {
    bool ok = false;     // a reply with a success status arrived
    int httpStatus = 0;  // 0 when no reply arrived
    std::string error;   // the failure, when !ok
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class Network {
  public:
    virtual ~Network() = default;

    // Probes url once; done(reachable) runs exactly once, at the latest after timeoutMs.
    virtual void probe(const std::string& url, int timeoutMs, std::function<void(bool)> done) = 0;
    // Starts a streaming download; exactly one of completed or failed runs, unless aborted.
    // A positive timeoutMs fails a transfer that has not finished by then. A transfer that
    // announces or delivers more than maxBytes, or delivers more than it announced, fails as
    // soon as that shows, and its bytes are dropped.
    virtual std::shared_ptr<Download> download(const std::string& url, DownloadHandlers handlers,
                                               int timeoutMs = 0,
                                               std::int64_t maxBytes = kMaxDownloadBytes) = 0;
    // The same, with the body going straight to file as it arrives (its folders made),
    // digested as it passes, so memory does not grow with the body: completed runs with no
    // bytes once the file holds the whole body (not flushed). A transfer that breaks off after
    // bytes arrived keeps the file, with the server's validator (ETag, else Last-Modified) and
    // the length beside it (downloadValidatorPath), when the server gave them; the next
    // download to the same file asks for the rest (Range, If-Range) and continues file and
    // digest on a 206, and starts again on a 200, a 416 or a changed validator. Any other
    // failure removes the file and its validator. A file that already holds the whole body
    // (the length kept beside it) and whose digest is expectedSha256 completes without a
    // request; one whose digest is another is removed and the body fetched afresh.
    virtual std::shared_ptr<Download> downloadToFile(const std::string& url,
                                                     const std::string& file,
                                                     DownloadHandlers handlers, int timeoutMs = 0,
                                                     std::int64_t maxBytes = kMaxDownloadBytes,
                                                     const std::string& expectedSha256 = {}) = 0;
    // Posts URL-encoded fields; done runs exactly once.
    virtual void postForm(const std::string& url, const FormFields& fields, int timeoutMs,
                          std::function<void(const PostResult&)> done) = 0;
    // Opens url in the system browser.
    virtual void openInBrowser(const std::string& url) = 0;
    // Network-change notifications, keyed: attaching a key twice leaves one handler.
    virtual void onNetworkChange(const std::string& key, std::function<void()> handler) = 0;
    // text as one path segment of an address: every byte outside A-Z a-z 0-9 - . _ ~
    // percent-encoded.
    virtual std::string pathSegment(const std::string& text) const = 0;
};

}  // namespace miraty::platform
