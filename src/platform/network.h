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
    std::function<void(Bytes bytes)> completed;                               // all bytes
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
