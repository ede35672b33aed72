/*
 * Runs one HTTP request on a libcurl easy handle and judges the answer while it arrives. open()
 * configures the handle and, when a file is partly held, asks for the rest. libcurl then feeds
 * takeHeaderLine(), takeHeaders() and takePiece() through the two static callbacks, and finished()
 * turns the outcome into a result or asks for one more run. The first error recorded in error_
 * stays, and each ending passes through end(), which fills result_ before it notifies. The counts
 * and the cancelled flag are atomic because other threads use them, while the state of the answer
 * belongs to the transfer thread until the end is notified.
 */
#include "platform/qt/transfers/http_transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace miraty::platform::qt {
namespace {

// Progress is told when the headers arrive, then once this many bytes have come or this long
// has passed since it was last told, whichever is first (a slow transfer moves its bar with
// each piece, a fast one does not flood the event thread).
constexpr std::int64_t kProgressStep = 256 * 1024;
// Either bound is enough: 10 KiB after 12 ms is told, and so is 300 KiB after 2 ms, but 10 KiB
// after 3 ms waits for a later piece.
constexpr std::chrono::milliseconds kProgressPause{10};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The system's authorities as a folder of certificates named by their subject's hash, where
// the one a chain needs is read when it is needed (rather than a bundle of them all, read and
// decoded at every connection); empty when the system keeps none there.
const std::string& systemAuthoritiesFolder() {
    // Worked out once, at the first call; a change of the environment after that has no effect.
    static const std::string folder = [] {
        const char* fromEnvironment = std::getenv(X509_get_default_cert_dir_env());
        std::string f =
            fromEnvironment && *fromEnvironment ? fromEnvironment : X509_get_default_cert_dir();
        std::error_code ec;
        return std::filesystem::is_directory(f, ec) ? f : std::string();
    }();
    return folder;
}

// libcurl calls this with the OpenSSL context of a new connection, before the handshake. The
// authorities arrive as a bare pointer, which request_.authorities keeps alive for as long as the
// handle exists.
CURLcode addAuthorities(CURL*, void* sslContext, void* authorities) {
    static_cast<const TrustedAuthorities*>(authorities)
        ->addTo(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext)));
    return CURLE_OK;
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because tolower() is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The host of the address the handle last used, so after a redirect it is that of the last hop. An
// address that cannot be parsed is returned whole. libcurl owns url, but part must be freed here.
std::string hostOf(CURL* easy) {
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    CURLU* parsed = curl_url();
    std::string host = url ? url : "";
    char* part = nullptr;
    if (parsed && url && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

}  // namespace

TrustedAuthorities::TrustedAuthorities(std::vector<std::string> derCertificates)
    : der_(std::move(derCertificates)) {}

TrustedAuthorities::~TrustedAuthorities() {
    for (X509* certificate : certificates_)
        X509_free(certificate);
}

// Decoding happens once, even with several threads here at the same time; the others wait in
// call_once and then only read certificates_. A null store still triggers the decoding, and
// nothing is added.
void TrustedAuthorities::addTo(X509_STORE* store) const {
    std::call_once(decoded_, [this] {
        for (const std::string& der : der_) {
            // d2i_X509 moves the pointer it is given past what it read, so it gets a copy. An
            // entry that does not decode is left out and the others still count.
            const auto* p = reinterpret_cast<const unsigned char*>(der.data());
            if (X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size())))
                certificates_.push_back(certificate);
        }
    });
    if (!store)
        return;
    // The store takes a reference of its own to each certificate, so the ones held here stay owned
    // by this object and are freed by its destructor.
    for (X509* certificate : certificates_)
        X509_STORE_add_cert(store, certificate);  // a duplicate is refused, which is fine
}

HttpTransfer::HttpTransfer(TransferRequest request, Notify progressed, Notify ended)
    : request_(std::move(request)), progressed_(std::move(progressed)), ended_(std::move(ended)) {}

HttpTransfer::~HttpTransfer() {
    // The handle goes before the header list, since libcurl keeps only a pointer to the list.
    if (easy_)
        curl_easy_cleanup(static_cast<CURL*>(easy_));
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

void HttpTransfer::setWake(std::function<void()> wake) {
    std::lock_guard lock(wakeMutex_);
    wake_ = std::move(wake);
}

void HttpTransfer::cancel() {
    // Only the first call wakes the engine. When no wake function is set yet, the flag alone does
    // the work: the callbacks and finished() look at it.
    if (cancelled_.exchange(true))
        return;
    // wake_ runs with the mutex held, so it must not call setWake() on this transfer, which would
    // lock the same mutex again.
    std::lock_guard lock(wakeMutex_);
    if (wake_)
        wake_();
}

// May be called a second time, after finished() returned true, so whatever an earlier run left is
// freed first. A null return means that end() has already run, either with a failure or with a
// whole file taken as the result; finished() is not to follow.
void* HttpTransfer::open() {
    if (easy_)
        curl_easy_cleanup(static_cast<CURL*>(easy_));
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    easy_ = headerList_ = nullptr;
    errorBuffer_[0] = '\0';
    CURL* easy = curl_easy_init();
    if (!easy) {
        failWith("cannot start the transfer");
        end();
        return nullptr;
    }
    easy_ = easy;
    const TransferLimits& limits = request_.limits;
    const bool secure = lowerCase(request_.url.substr(0, 8)) == "https://";
    curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // Without this libcurl may use signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Ending the app never waits for a name lookup still running.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // libcurl writes here while the handle lives, so the buffer is a member; its 256 bytes are the
    // CURL_ERROR_SIZE that libcurl requires.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Null clears the bundle file libcurl may have been built to use; the folder and
    // request_.authorities serve instead.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    if (!systemAuthoritiesFolder().empty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, systemAuthoritiesFolder().c_str());
    if (request_.authorities) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addAuthorities);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, request_.authorities.get());
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.silenceSeconds));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    // A proxy's answer to CONNECT would otherwise reach onHeader(), where its "200" would be taken
    // for the server's answer and start the body.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    // libcurl keeps this address for both callbacks, which is one reason the object can be neither
    // copied nor moved.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (request_.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request_.maxBytes));

    curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: identity");
    if (request_.method == Method::Post) {
        // The size is set before the body, because COPYPOSTFIELDS copies at once and would
        // otherwise stop at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request_.body.c_str());
        headers = curl_slist_append(headers, ("Content-Type: " + request_.contentType).c_str());
        headers = curl_slist_append(headers, "Expect:");  // the body goes with the request
    } else if (request_.method == Method::Head) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
    if (!request_.toFile.empty()) {
        file_ = std::make_unique<BodyFile>(request_.toFile);
        // Read before the headers are built, since what the file holds decides whether a request
        // is needed and which range it asks for.
        held_ = file_->held();
        if (held_.whole && takeWholeFile()) {
            // This list is not yet in headerList_, so the destructor would not free it.
            curl_slist_free_all(headers);
            return nullptr;
        }
        // With 1000 bytes held this asks for "bytes=1000-". If-Range makes the server send that
        // rest only while its copy still matches the validator; otherwise it answers 200 with the
        // whole body, and takeHeaders() starts the file afresh.
        if (held_.offset > 0) {
            headers = curl_slist_append(
                headers, ("Range: bytes=" + std::to_string(held_.offset) + "-").c_str());
            headers = curl_slist_append(headers, ("If-Range: " + held_.validator).c_str());
        }
    }
    // The list must outlive the transfer, as libcurl does not copy it.
    headerList_ = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return easy;
}

bool HttpTransfer::takeWholeFile() {
    // The held length serves as both the offset and the length, as for a transfer that stopped at
    // the very end, so finish() gives the digest without a byte being fetched.
    const BodyFile::Held whole{held_.length, held_.length, held_.validator, false};
    const bool same = !request_.expectedSha256.empty() && file_->continueAfter(whole) &&
                      file_->finish() == request_.expectedSha256;
    // The file is closed before it may be removed and opened again.
    file_.reset();
    if (!same) {
        // Not the body wanted (or no digest to tell): fetched afresh.
        BodyFile::remove(request_.toFile);
        file_ = std::make_unique<BodyFile>(request_.toFile);
        // With nothing held, open() goes on to a plain request without a range.
        held_ = {};
        return false;
    }
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
    // end() takes the result's size from received_, so the count is stored before it. No server
    // was asked, and the status 200 is set by hand.
    received_.store(held_.length);
    total_.store(held_.length);
    result_.status = 200;
    result_.sha256Hex = request_.expectedSha256;
    end();
    return true;
}

// Returning fewer bytes than were given makes libcurl stop with a write error. That is how a
// refusal ends the transfer; its reason is already in error_, or cancelled_ is set.
std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t n = size * count;
    return static_cast<HttpTransfer*>(self)->takeHeaderLine(data, n) ? n : 0;
}

std::size_t HttpTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t n = size * count;
    return static_cast<HttpTransfer*>(self)->takePiece(data, n) ? n : 0;
}

// One header line of an answer (each redirect's too); false ends the transfer at once.
bool HttpTransfer::takeHeaderLine(const char* data, std::size_t size) {
    if (cancelled())
        return false;
    const std::string line(data, size);
    // libcurl hands over the headers of each hop in turn. What the last answer said must go here,
    // or a redirect's Content-Length or ETag would be applied to the answer after it.
    if (line.rfind("HTTP/", 0) == 0) {  // a new answer begins
        status_ = 0;
        inBody_ = false;
        announced_ = -1;
        encoding_.clear();
        transferCoding_.clear();
        etag_.clear();
        lastModified_.clear();
        contentRange_.clear();
        headerBytes_ = 0;
        // For "HTTP/1.1 206 Partial Content" atoi() reads from after the first space and stops at
        // the next one, giving 206. The reason text is not needed, and HTTP/2 has none.
        const auto space = line.find(' ');
        if (space != std::string::npos)
            status_ = std::atoi(line.c_str() + space + 1);
    }
    headerBytes_ += size;
    if (size > request_.limits.maxHeaderLine || headerBytes_ > request_.limits.maxHeaderBytes) {
        failWith("the answer's headers are too large");
        return false;
    }
    // The empty line closes the headers, so the fields collected so far are complete and can be
    // judged.
    if (line == "\r\n" || line == "\n")
        return takeHeaders();
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return true;
    const std::string name = lowerCase(line.substr(0, colon));
    const std::string value = trimmed(line.substr(colon + 1));
    if (name == "content-length") {
        char* end = nullptr;
        const long long length = std::strtoll(value.c_str(), &end, 10);
        // Only a plain number that is not negative counts. "12abc" leaves end before the "a" and
        // gives -1, meaning no length is known, which switches off the checks that compare against
        // it.
        announced_ = end && *end == '\0' && !value.empty() && length >= 0 ? length : -1;
    } else if (name == "content-encoding") {
        encoding_ = lowerCase(value);
    } else if (name == "transfer-encoding") {
        // Codings are listed in order; every one but chunked is refused.
        std::size_t at = 0;
        // For "gzip, chunked" the first turn covers 0 to 4 and records "gzip"; the second covers 5
        // to 13, finds "chunked" and ends the loop. An empty item, as after the comma in
        // "chunked,", records the whole text so that the message has something to show.
        const std::string codings = lowerCase(value);
        while (at <= codings.size()) {
            const std::size_t comma = std::min(codings.find(',', at), codings.size());
            const std::string coding = trimmed(codings.substr(at, comma - at));
            if (coding != "chunked" && transferCoding_.empty())
                transferCoding_ = coding.empty() ? codings : coding;
            at = comma + 1;
        }
    } else if (name == "etag") {
        etag_ = value;
    } else if (name == "last-modified") {
        lastModified_ = value;
    } else if (name == "content-range") {
        contentRange_ = value;
    }
    return true;
}

// The headers of one answer are complete. A redirect goes on (libcurl follows it); another
// answer outside 2xx ends a download here; a 2xx answer's body is checked before it comes.
bool HttpTransfer::takeHeaders() {
    if (status_ >= 100 && status_ < 200)
        return true;  // an interim answer: the real one follows
    if (!isSuccess(status_)) {
        // A failed probe or post runs to its end, its body counted but not kept, and finished()
        // then reports the status.
        if (isRedirect(status_) || request_.method != Method::Get)
            return true;
        // The flag makes finished() remove the file and run the request again without a range.
        if (status_ == 416 && held_.offset > 0)
            restart_ = true;  // the held bytes are not a beginning of the server's copy
        failWith("HTTP " + std::to_string(status_));
        return false;
    }
    if (!encoding_.empty()) {
        failWith("the server sent the answer encoded as \"" + encoding_ +
                 "\", which is not accepted");
        return false;
    }
    if (!transferCoding_.empty()) {
        failWith("the server sent the answer with the transfer coding \"" + transferCoding_ +
                 "\", which is not accepted");
        return false;
    }
    if (status_ == 206) {
        bool restart = false;
        // The problem is the text to report, while restart tells whether asking for the whole body
        // could help.
        if (std::string problem = partialProblem(restart); !problem.empty()) {
            restart_ = restart;
            failWith(std::move(problem));
            return false;
        }
    }
    inBody_ = true;
    if (file_ && status_ == 206) {
        if (!file_->continueAfter(held_)) {
            failWith("cannot write " + request_.toFile);
            return false;
        }
        received_.store(held_.offset);
        // Content-Length of a 206 counts only the rest, while announced_ and received_ count the
        // whole file: with 1000 bytes held and 4000 announced this becomes 5000. Without a
        // Content-Length the length held from before is used.
        announced_ = announced_ >= 0 ? held_.offset + announced_ : held_.length;
    } else if (file_ && !file_->startAfresh(answerValidator(), announced_)) {
        failWith("cannot write " + request_.toFile);
        return false;
    }
    // Already here an announced length over the maximum fails, before a byte of the body is taken.
    if (const std::string error = overflow(received()); !error.empty()) {
        brokeRule_ = true;
        failWith(error);
        return false;
    }
    if (!file_ && announced_ > 0) {
        // The whole announced body at once, so the buffer never grows by copying itself.
        bytes_.reserve(static_cast<std::size_t>(announced_));
    }
    // Inside, -1 stands for an unknown length; the owner is shown 0 for it.
    total_.store(std::max<std::int64_t>(announced_, 0));
    notifyProgress(true);
    return true;
}

bool HttpTransfer::takePiece(const char* data, std::size_t size) {
    if (cancelled())
        return false;
    if (!inBody_) {
        // The body of a redirect or of a failure answer of a probe or a post: not kept, but
        // bounded like any other.
        headerBytes_ += size;
        if (request_.maxBytes > 0 && static_cast<std::int64_t>(headerBytes_) > request_.maxBytes) {
            failWith("the answer is larger than " + std::to_string(request_.maxBytes) + " bytes");
            return false;
        }
        return true;
    }
    // Checked before anything is stored: with 4900 of 5000 bytes received, a piece of 200 would
    // make 5100, and none of it is written.
    const std::int64_t now = received() + static_cast<std::int64_t>(size);
    if (const std::string error = overflow(now); !error.empty()) {
        brokeRule_ = true;
        failWith(error);
        return false;
    }
    if (file_) {
        if (!file_->write(data, size)) {
            failWith("cannot write " + request_.toFile);
            return false;
        }
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        digest_.add(data, size);
    }
    // Raised only after the piece is stored, so the owner never sees a count ahead of the body.
    received_.store(now);
    notifyProgress(false);
    return true;
}

std::string HttpTransfer::partialProblem(bool& restart) const {
    if (!file_ || held_.offset <= 0)
        return "the server sent part of the file (206) to a request for all of it";
    long long first = -1, last = -1, length = -1;
    if (std::sscanf(contentRange_.c_str(), "bytes %lld-%lld/%lld", &first, &last, &length) == 3 &&
        first != held_.offset)
        return "the server sent the file from byte " + std::to_string(first) + ", not from byte " +
               std::to_string(held_.offset) + " as asked";
    if (!continuesHeld()) {
        restart = true;
        return "the server's copy changed since the transfer broke off";
    }
    return {};
}

// "bytes 1000-4999/5000" for the held offset and length, from the same copy: the validator the
// answer names, if any, is the one held (the server honoured If-Range).
bool HttpTransfer::continuesHeld() const {
    if (held_.offset <= 0)
        return false;
    long long first = -1, last = -1, length = -1;
    if (std::sscanf(contentRange_.c_str(), "bytes %lld-%lld/%lld", &first, &last, &length) != 3)
        return false;
    const std::string validator = answerValidator();
    return first == held_.offset && length == held_.length && last == length - 1 &&
           (validator.empty() || validator == held_.validator);
}

std::string HttpTransfer::answerValidator() const {
    // The ETag is preferred and Last-Modified is the fallback. The same choice is given to
    // startAfresh() for the file and compared in continuesHeld(), so the two must keep to one
    // order.
    return !etag_.empty() ? etag_ : lastModified_;
}

void HttpTransfer::notifyProgress(bool force) {
    const std::int64_t now = received();
    const auto at = std::chrono::steady_clock::now();
    if (!force && now - notifiedAt_ < kProgressStep && at - notifiedWhen_ < kProgressPause)
        return;
    // At most one notice is under way. notifiedAt_ and notifiedWhen_ stay as they are when this
    // returns, so the next piece tries again without waiting for a new step.
    if (progressPending_.exchange(true))
        return;  // the owner has not taken the last one yet: it reads the newest counts then
    notifiedAt_ = now;
    notifiedWhen_ = at;
    if (progressed_)
        progressed_();
}

std::string HttpTransfer::overflow(std::int64_t got) const {
    // A maximum of 0 means no limit. The announced length is tested as well, so a body known to be
    // too large fails before it comes.
    if (request_.maxBytes > 0 && (announced_ > request_.maxBytes || got > request_.maxBytes))
        return "the transfer is larger than " + std::to_string(request_.maxBytes) + " bytes";
    if (announced_ >= 0 && got > announced_)
        return "the transfer brought more than the " + std::to_string(announced_) +
               " bytes it announced";
    return {};
}

// What went wrong with a transfer libcurl ended with this code, when no rule of ours ended it.
std::string HttpTransfer::failureText(int code) const {
    CURL* easy = static_cast<CURL*>(easy_);
    const std::string host = hostOf(easy);
    // The buffer holds the more precise text when libcurl wrote one; the general text for the code
    // stands in otherwise.
    const std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(CURLcode(code));
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    // libcurl's own bounds on the headers (a line over 100 KiB, all of them over 300 KiB) end
    // the transfer before ours would.
    if (lowerCase(detail).find("header") != std::string::npos &&
        (lowerCase(detail).find("too large") != std::string::npos ||
         lowerCase(detail).find("rejected") != std::string::npos))
        return "the answer's headers are too large";
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "cannot find " + host;
        case CURLE_COULDNT_CONNECT:
            return "cannot connect to " + host;
        case CURLE_OPERATION_TIMEDOUT:
            return "the transfer from " + host + " was too slow: " + detail;
        case CURLE_SSL_CONNECT_ERROR:
            return "the secure connection to " + host + " failed: " + detail;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "the server's certificate is refused: " + detail;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // Once an answer or a redirect was seen, the refused protocol must come from a
            // redirect; before that, it is the request's own address that is wrong.
            return redirects > 0 || status_ != 0
                       ? "redirect from https to an insecure address refused"
                       : "not an http or https address: " + request_.url;
        case CURLE_URL_MALFORMAT:
            return "not an http or https address: " + request_.url;
        case CURLE_TOO_MANY_REDIRECTS:
            return "too many redirects";
        case CURLE_FILESIZE_EXCEEDED:
            return "the transfer is larger than " + std::to_string(request_.maxBytes) + " bytes";
        case CURLE_OUT_OF_MEMORY:
            // Running out of memory after a status line but before the body is put down to the
            // size of the headers.
            return status_ != 0 && !inBody_ ? "the answer's headers are too large"
                                            : "out of memory: " + detail;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return "the connection broke off: " + detail;
        default:
            return detail;
    }
}

bool HttpTransfer::finished(int code) {
    // A cancelled transfer is not run again, and a second refusal is reported as the failure it
    // is.
    if (restart_ && !restarted_ && !cancelled()) {
        // Once only: the file and its validator go, and the whole body is asked for.
        restarted_ = true;
        restart_ = false;
        file_.reset();
        BodyFile::remove(request_.toFile);
        // Cleared because the refusal recorded an error, and failWith() would keep it over
        // whatever the second run reports.
        error_.clear();
        status_ = 0;
        inBody_ = false;
        announced_ = -1;
        received_.store(0);
        total_.store(0);
        return true;
    }
    // failWith() keeps the first error, so the order matters: a rule broken in a callback comes
    // first, then the cancelling, and libcurl's code last, which after a refusal says no more than
    // that writing failed.
    if (cancelled())
        failWith("cancelled");
    if (code != CURLE_OK)
        failWith(failureText(code));
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
    result_.status = static_cast<int>(status);
    if (error_.empty() && !isSuccess(result_.status))
        error_ = "HTTP " + std::to_string(result_.status);
    // Only a download must bring what it announced; a HEAD answer may name a length and has no
    // body. With 5000 announced and 3000 received the text reads "3000 of 5000 bytes".
    if (error_.empty() && announced_ >= 0 && request_.method == Method::Get &&
        received() != announced_)
        error_ = "incomplete transfer: " + std::to_string(received()) + " of " +
                 std::to_string(announced_) + " bytes";
    if (error_.empty()) {
        // An empty digest is the sign that closing the file or computing the digest failed, so it
        // turns the transfer into a failure.
        result_.sha256Hex = file_ ? file_->finish() : digest_.hex();
        if (result_.sha256Hex.empty())
            error_ =
                file_ ? "cannot write " + request_.toFile : "the digest of the transfer failed";
    } else if (file_) {
        // What arrived before a plain break may serve a later range request; after a broken limit
        // it is not to be kept.
        file_->abandon(!brokeRule_);
    }
    file_.reset();
    end();
    return false;
}

void HttpTransfer::end() {
    // result_ must be complete before ended_() runs, because the owner may take it from another
    // thread from then on. Nothing after that call may touch it.
    result_.ok = error_.empty();
    result_.size = received();
    if (!result_.ok) {
        result_.error = error_;
        result_.sha256Hex.clear();
    } else if (request_.toFile.empty()) {
        result_.bytes = std::move(bytes_);
    }
    // Swapping with an empty buffer gives the memory back, also after a failure, where clear()
    // could keep it reserved.
    Bytes().swap(bytes_);
    if (ended_)
        ended_();
}

void HttpTransfer::failWith(std::string error) {
    // Later errors are mostly consequences of the first, so the first is the one reported.
    if (error_.empty())
        error_ = std::move(error);
}

TransferResult HttpTransfer::takeResult() {
    // Moves the result out, so it is to be called once.
    return std::move(result_);
}

}  // namespace miraty::platform::qt
