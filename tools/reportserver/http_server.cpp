/*
 * Serves the registered routes through libmicrohttpd, running handlers on worker pools while an
 * event thread does the network work. A request gets an Exchange at its first callback, where
 * begin checks headers and route; once the body is collected, dispatch suspends the connection and
 * hands the exchange to a pool. The worker stores the response and resumes the connection, and the
 * event thread is called back to send it. Streamed answers repeat the suspending and resuming for
 * their pieces. The exchange has no lock: a worker may touch it only while the connection is
 * suspended.
 */
#include "http_server.h"

#include <microhttpd.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "common/listening_socket.h"

namespace miraty::reportserver {

// The state of one request, from its first callback until completed() deletes it. Tasks hold it by
// reference, so resuming the connection must be the last thing a task does with it.
struct HttpServer::Exchange {
    HttpServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    // Points into the server's own route table, which therefore must not change while requests are
    // under way.
    const Routes::Route* route = nullptr;
    httplib::Request request;
    // Empty until a worker, or dispatch when the pool refuses the task, fills it. The request
    // callback takes a filled one as the sign to answer.
    std::optional<httplib::Response> response;
    // A streamed answer: the piece fetched last, how much of it is sent, where the next starts.
    std::string piece;
    std::size_t pieceSent = 0, offset = 0;
    bool streamDone = false, streamFailed = false;
    bool dispatched = false;  // handed to a pool: counted in the server's answersDue_
};

namespace {

constexpr int kBacklog = 1024;
constexpr std::size_t kConnectionMemory = 32 * 1024;  // headers must fit in it
constexpr std::size_t kStreamBlock = 16 * 1024;

// Comparing the lengths first keeps strncasecmp within the n bytes given, and makes it a match of
// the whole text rather than of a prefix.
bool sameText(const char* a, std::size_t n, const char* b) {
    return std::strlen(b) == n && ::strncasecmp(a, b, n) == 0;
}

// What is wrong with the request's header lines: {status, reason}, or status 0.
struct Problem {
    int status = 0;
    std::string reason;
};

// Totals of one pass over the header lines. The scan goes on after a bad line and headerProblem
// judges at the end, so which fault is reported does not depend on the order of the lines.
struct HeaderScan {
    const HttpLimits* limits = nullptr;
    int lines = 0, contentLengths = 0;
    std::size_t bytes = 0;
    bool transferEncoding = false, chunked = false, blankInName = false, longLine = false;
    std::string contentLength;
};

MHD_Result scanHeader(void* cls, MHD_ValueKind, const char* key, std::size_t keySize,
                      const char* value, std::size_t valueSize) {
    auto& scan = *static_cast<HeaderScan*>(cls);
    ++scan.lines;
    // A line is charged 4 bytes beyond its name and value: a 4-byte name with a 4088-byte value
    // comes to 4096, the most the default maxHeaderLine lets through.
    scan.bytes += keySize + valueSize + 4;
    scan.longLine = scan.longLine || keySize + valueSize + 4 > scan.limits->maxHeaderLine;
    for (std::size_t i = 0; i < keySize; ++i)
        scan.blankInName = scan.blankInName || key[i] == ' ' || key[i] == '\t';
    scan.blankInName = scan.blankInName || keySize == 0;
    if (sameText(key, keySize, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
        ++scan.contentLengths;
        scan.contentLength.assign(value ? value : "", valueSize);
    } else if (sameText(key, keySize, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
        scan.transferEncoding = true;
        scan.chunked = value && sameText(value, valueSize, "chunked");
    }
    return MHD_YES;
}

Problem headerProblem(MHD_Connection* connection, const HttpLimits& limits) {
    HeaderScan scan;
    scan.limits = &limits;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, scanHeader, &scan);
    if (scan.lines > limits.maxHeaders || scan.bytes > limits.maxHeaderBytes || scan.longLine)
        return {431, "headers too large"};
    if (scan.blankInName)
        return {400, "blank in a header name"};
    if (scan.contentLengths > 1)
        return {400, "more than one Content-Length"};
    if (scan.transferEncoding && scan.contentLengths > 0)
        return {400, "Content-Length with Transfer-Encoding"};
    if (scan.transferEncoding && !scan.chunked)
        return {400, "Transfer-Encoding other than chunked"};
    if (scan.contentLengths == 1) {
        const std::string& n = scan.contentLength;
        // At most 18 digits keep the number below 10^18, so stoull below can neither overflow nor
        // throw; a sign or a blank is refused as well. With the default limit 8192 passes and 8193
        // gets 413.
        if (n.empty() || n.size() > 18 || n.find_first_not_of("0123456789") != std::string::npos)
            return {400, "malformed Content-Length"};
        if (std::stoull(n) > limits.maxBody)
            return {413, "body too large"};
    }
    return {};
}

// Repeated names are kept: ?a=1&a=2 gives two entries. An argument without a value arrives with a
// null pointer and is stored as empty text.
MHD_Result collect(void* cls, MHD_ValueKind, const char* key, std::size_t keySize,
                   const char* value, std::size_t valueSize) {
    static_cast<httplib::Params*>(cls)->emplace(std::string(key, keySize),
                                                std::string(value ? value : "", valueSize));
    return MHD_YES;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, std::size_t keySize,
                         const char* value, std::size_t valueSize) {
    static_cast<httplib::Headers*>(cls)->emplace(std::string(key, keySize),
                                                 std::string(value ? value : "", valueSize));
    return MHD_YES;
}

// A short plain answer made on the event thread; closes the connection when close is set
// (after a framing fault or an unread body nothing more on it can be trusted).
MHD_Result answerNow(MHD_Connection* connection, int status, const std::string& text, bool close) {
    const std::string body = "result=error&reason=" + text + "\n";
    // The library must copy the text, because body is gone when this function returns while the
    // answer may still be waiting to be sent.
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(status), response);
    // Gives up only this function's hold on the response; the queued answer keeps its own.
    MHD_destroy_response(response);
    return queued;
}

std::string remoteAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info && info->client_addr ? addressText(info->client_addr) : "";
}

// Only the start is compared, so a type followed by "; charset=UTF-8" still counts as a form.
bool isFormBody(const httplib::Request& req) {
    const std::string type = req.get_header_value("Content-Type");
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

// The C callbacks of libmicrohttpd, each handing over to the server.
struct MhdCallbacks {
    // Called several times for one request: first with no state, then with pieces of the body,
    // then with size 0 at its end, and again after a worker has resumed the connection. That last
    // call also has size 0, so the response is tested before the size, or the request would be
    // dispatched twice.
    static MHD_Result request(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* data, std::size_t* size,
                              void** state) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* ex = static_cast<HttpServer::Exchange*>(*state);
        if (!ex) {
            ex = new HttpServer::Exchange;
            ex->server = &server;
            ex->connection = connection;
            *state = ex;
            return static_cast<MHD_Result>(server.begin(connection, *ex, url, method));
        }
        if (ex->response)
            return static_cast<MHD_Result>(server.answer(connection, *ex));
        // Setting size to 0 tells the library the piece was taken. With the default limit, 8000
        // bytes held and 200 more make 8200, over 8192, and the connection is dropped.
        if (*size > 0) {
            // Only a chunked body can get here past the limit: nothing is answered then.
            if (ex->request.body.size() + *size > server.limits_.maxBody)
                return MHD_NO;
            ex->request.body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        return static_cast<MHD_Result>(server.dispatch(connection, *ex));
    }

    static void completed(void* cls, MHD_Connection* connection, void** state,
                          MHD_RequestTerminationCode) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* ex = static_cast<HttpServer::Exchange*>(*state);
        // Requests refused in begin or cut off before dispatch were never added to answersDue_, so
        // they must not be taken off it.
        if (ex && ex->dispatched)
            server.answerDone();
        delete ex;
        *state = nullptr;
        // Starts the clock of the next request, also after an answer made on the event thread that
        // never went through received().
        server.guard_.answered(connection);
    }

    static void connection(void* cls, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode what) {
        auto& guard = static_cast<HttpServer*>(cls)->guard_;
        if (what == MHD_CONNECTION_NOTIFY_CLOSED) {
            guard.closed(connection);
            return;
        }
        const MHD_ConnectionInfo* fd =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        // The address is written by addressText here as in accept, so that admit looks up the same
        // text under which the connection is counted.
        guard.opened(connection, fd ? fd->connect_fd : -1, remoteAddress(connection));
    }

    static MHD_Result accept(void* cls, const sockaddr* address, socklen_t) {
        return static_cast<HttpServer*>(cls)->guard_.admit(addressText(address)) ? MHD_YES : MHD_NO;
    }

    // The position the library passes is ignored; the exchange keeps its own in pieceSent and
    // offset.
    static ssize_t streamRead(void* cls, std::uint64_t, char* buffer, std::size_t max) {
        auto* ex = static_cast<HttpServer::Exchange*>(cls);
        return static_cast<ssize_t>(ex->server->streamRead(*ex, buffer, max));
    }
};

WorkerPool& Lanes::of(Lane lane) {
    switch (lane) {
        case Lane::Cards:
            return cards;
        case Lane::Logins:
            return logins;
        case Lane::KnownDevices:
            return knownDevices;
        case Lane::Pages:
            break;
    }
    return pages;
}

void Lanes::stop() {
    cards.stop();
    pages.stop();
    logins.stop();
    knownDevices.stop();
}

// Registering the same method and path again replaces the earlier route. The empty chooser makes
// dispatch use the fixed lane.
Routes& Routes::Get(const std::string& path, Handler handler, Lane lane) {
    routes_[{"GET", path}] = Route{std::move(handler), lane, {}};
    return *this;
}

Routes& Routes::Post(const std::string& path, Handler handler, Lane lane) {
    routes_[{"POST", path}] = Route{std::move(handler), lane, {}};
    return *this;
}

// The chooser decides the lane for each request; Lane::Pages is used only if the chooser given is
// empty.
Routes& Routes::Post(const std::string& path, Handler handler, Chooser choose) {
    routes_[{"POST", path}] = Route{std::move(handler), Lane::Pages, std::move(choose)};
    return *this;
}

const Routes::Route* Routes::find(const std::string& method, const std::string& path) const {
    const auto it = routes_.find({method, path});
    return it == routes_.end() ? nullptr : &it->second;
}

// Walks the whole table, since its keys begin with the method. begin needs it only when no route
// matched, to tell 405 from 404.
bool Routes::hasPath(const std::string& path) const {
    for (const auto& [key, route] : routes_)
        if (key.second == path)
            return true;
    return false;
}

HttpServer::HttpServer(Routes routes, Lanes& lanes, ConnectionGuard& guard, HttpLimits limits)
    : routes_(std::move(routes)), lanes_(lanes), guard_(guard), limits_(limits) {}

HttpServer::~HttpServer() {
    stop();
}

int bindListener(const ListenAddress& at, std::string* error) {
    return tools::bindListeningSocket(at.host, at.port, kBacklog, error);
}

bool HttpServer::start(const ListenAddress& at, const TlsPem* tls, std::string* error) {
    const int fd = bindListener(at, error);
    return fd >= 0 && start(fd, tls, error);
}

// Takes over fd: it is closed here when the daemon cannot start, and otherwise by quiesce.
bool HttpServer::start(int fd, const TlsPem* tls, std::string* error) {
    port_ = tools::boundPort(fd);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (tls)
        flags |= MHD_USE_TLS;
    // Without TLS the certificate entry turns into MHD_OPTION_END and the list stops there, so
    // entries needed in both cases must stand before it.
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
        // The guard keeps the counts (idle connections make room rather than refuse); the
        // event thread's own limit only leaves room for the connections being closed.
        {MHD_OPTION_CONNECTION_LIMIT, mhdConnectionLimit(limits_), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, limits_.idleSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&MhdCallbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&MhdCallbacks::connection), this},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
         tls ? const_cast<char*>(tls->certificate.c_str()) : nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0,
         tls ? const_cast<char*>(tls->key.c_str()) : nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    // Port 0 is passed because the socket in the options is already bound.
    daemon_ = MHD_start_daemon(flags, 0, &MhdCallbacks::accept, this, &MhdCallbacks::request, this,
                               MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!daemon_) {
        ::close(fd);
        if (error)
            *error = "cannot serve on port " + std::to_string(port_) +
                     (tls ? " (is the TLS certificate or key unusable?)" : "");
        return false;
    }
    return true;
}

// Stops taking new connections while open ones are still served. The library hands the listening
// socket back for closing; a second call gets MHD_INVALID_SOCKET, so stop() may follow an earlier
// quiesce.
void HttpServer::quiesce() {
    if (!daemon_)
        return;
    const MHD_socket fd = MHD_quiesce_daemon(daemon_);
    if (fd != MHD_INVALID_SOCKET)
        ::close(fd);
}

void HttpServer::answerDone() {
    // Counted down under the mutex, so finishAnswers cannot miss the change between its test and
    // its wait.
    std::lock_guard lock(answersMutex_);
    --answersDue_;
    answersSent_.notify_all();
}

// Waits until the dispatched requests are completed, which means sent or broken off and not merely
// handled. Requests still arriving are not counted, and when the time is up it returns without
// saying so.
void HttpServer::finishAnswers(std::chrono::milliseconds longest) {
    std::unique_lock lock(answersMutex_);
    answersSent_.wait_for(lock, longest, [&] { return answersDue_ == 0; });
}

void HttpServer::stop() {
    if (!daemon_)
        return;
    quiesce();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

// Returning MHD_YES with nothing queued makes the library go on to the body. A refusal is queued
// before any body is read, so it also closes the connection.
int HttpServer::begin(MHD_Connection* connection, Exchange& ex, const char* url,
                      const char* method) {
    if (const Problem p = headerProblem(connection, limits_); p.status)
        return answerNow(connection, p.status, p.reason, true);
    ex.route = routes_.find(method, url);
    if (!ex.route) {
        // A GET on a path registered only for POST gets 405; a path under no method gets 404.
        const bool known = routes_.hasPath(url);
        return answerNow(connection, known ? 405 : 404, known ? "method" : "path", true);
    }
    httplib::Request& req = ex.request;
    req.method = method;
    req.path = url;
    req.remote_addr = remoteAddress(connection);
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectHeader, &req.headers);
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collect, &req.params);
    return MHD_YES;
}

int HttpServer::dispatch(MHD_Connection* connection, Exchange& ex) {
    // Comes first: it ends the deadline, and a connection already being shut down leaves here
    // before it is suspended or counted in answersDue_.
    if (!guard_.received(connection))
        return MHD_NO;  // cut off or closed to make room as it arrived: not served
    if (isFormBody(ex.request))
        httplib::detail::parse_query_text(ex.request.body, ex.request.params);
    // Suspended before the task can resume it; resumed, the request callback answers.
    MHD_suspend_connection(connection);
    ex.dispatched = true;
    {
        std::lock_guard lock(answersMutex_);
        ++answersDue_;
    }
    // The chooser runs on the event thread, so a slow one holds up the other connections. It comes
    // after the form is parsed and can read its fields.
    const Lane lane = ex.route->choose ? ex.route->choose(ex.request) : ex.route->lane;
    const bool queued = lanes_.of(lane).submit([&ex] {
        httplib::Response res;
        res.status = 200;
        ex.route->handler(ex.request, res);
        // The response must be in place before the resume, since the event thread may answer at
        // once and then delete the exchange.
        ex.response = std::move(res);
        MHD_resume_connection(ex.connection);
    });
    // The connection is already suspended here, so it has to be resumed or it would hang; the
    // callback that follows sends the 503.
    if (!queued) {
        httplib::Response busy;
        busy.status = 503;
        busy.set_header("Retry-After", "5");
        busy.set_content("result=error&reason=busy\n", "text/plain; charset=utf-8");
        ex.response = std::move(busy);
        MHD_resume_connection(connection);
    }
    return MHD_YES;
}

int HttpServer::answer(MHD_Connection* connection, Exchange& ex) {
    httplib::Response& res = *ex.response;
    // A streamed answer reads from the exchange itself, which lives until completed(), so it needs
    // no free callback. A plain body is copied into the response.
    MHD_Response* response =
        res.content_provider_
            ? MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock,
                                                &MhdCallbacks::streamRead, &ex, nullptr)
            : MHD_create_response_from_buffer(res.body.size(), res.body.data(),
                                              MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    for (const auto& [name, value] : res.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(
        connection, static_cast<unsigned>(res.status > 0 ? res.status : 500), response);
    MHD_destroy_response(response);
    return queued;
}

// Called by the event thread whenever the connection can take more of a streamed answer. The
// next piece is made on the pages' pool (it reads the database) while the connection waits.
long HttpServer::streamRead(Exchange& ex, char* buffer, std::size_t max) {
    // Sends what is left of the current piece first. A piece of 40000 bytes with max at 16384 goes
    // out as 16384, 16384 and 7232, and only the call after that fetches more.
    if (ex.pieceSent < ex.piece.size()) {
        const std::size_t n = std::min(max, ex.piece.size() - ex.pieceSent);
        std::memcpy(buffer, ex.piece.data() + ex.pieceSent, n);
        ex.pieceSent += n;
        return static_cast<long>(n);
    }
    // Tested after the leftover bytes, so what was made before a failure is still sent, and before
    // streamDone, so a failed stream does not end like a complete one.
    if (ex.streamFailed)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    if (ex.streamDone)
        return MHD_CONTENT_READER_END_OF_STREAM;
    ex.piece.clear();
    ex.pieceSent = 0;
    // Suspended before the task is queued, as in dispatch, so that the resume cannot come first.
    // The 0 returned below then means no data yet, and the library asks again once resumed.
    MHD_suspend_connection(ex.connection);
    const bool queued = lanes_.pages.submit([&ex] {
        httplib::DataSink sink;
        sink.write = [&ex](const char* data, std::size_t n) {
            ex.piece.append(data, n);
            return true;
        };
        sink.done = [&ex] { ex.streamDone = true; };
        sink.is_writable = [] { return true; };
        // The provider may return without having written anything, so it is called again at the
        // same offset until there is something to send or the stream ends.
        while (ex.piece.empty() && !ex.streamDone && !ex.streamFailed)
            ex.streamFailed = !ex.response->content_provider_(ex.offset, 0, sink);
        // The offset counts all bytes made so far: after pieces of 40000 and 10000 the provider is
        // next called with 50000.
        ex.offset += ex.piece.size();
        MHD_resume_connection(ex.connection);
    });
    // The status line has already been queued, so a busy pool cannot be reported as 503 here; the
    // stream ends with an error instead.
    if (!queued) {
        ex.streamFailed = true;
        MHD_resume_connection(ex.connection);
    }
    return 0;
}

}  // namespace miraty::reportserver
