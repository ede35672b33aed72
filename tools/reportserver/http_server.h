#pragma once
// The report service's HTTP layer, made to face the open network: libmicrohttpd moves the bytes
// of every connection on one event thread (epoll), so a slow or silent client costs no thread.
// A request is handed to a worker pool only once it has arrived whole (headers and body), and
// its connection waits suspended until the answer is ready.
//
//   Routes routes;
//   routes.Post("/sendkarnameh.php", handler, Lane::Cards);
//   HttpServer server(std::move(routes), lanes, guard, limits);
//   server.start({"0.0.0.0", 8080}, nullptr, &error);
//
// Requests and answers are cpp-httplib's plain value types (httplib::Request with method, path,
// headers, params, body and remote_addr; httplib::Response with status, headers, body or a
// chunked content provider), so a handler reads the same whatever carries the bytes. params
// holds the query's fields and, for a URL-encoded body, the form's; the body stays in body.
//
// Refused before any handler runs: a request that has not arrived whole within
// limits.requestSeconds of its connection opening or the previous answer (the connection is
// closed), framing that could be read two ways (two Content-Length headers, Content-Length with
// Transfer-Encoding, a Transfer-Encoding other than chunked, a header name with blanks: 400),
// more or longer header lines than the limits (431) and a body over limits.maxBody (413, or the
// connection closed when a chunked body grows past it).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "connection_guard.h"
#include "devserver/http.h"
#include "service_config.h"
#include "worker_pool.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace miraty::reportserver {

// Which pool runs a route's handler. Cards are never stuck behind a teacher's page or a
// password check, and password checks never take more than their own few threads. Logins of
// browsers known by their device cookie have threads of their own, so a flood of guesses
// never keeps a teacher's own login waiting.
enum class Lane { Cards, Pages, Logins, KnownDevices };

struct Lanes {
    WorkerPool cards{64, 1024};
    WorkerPool pages{4, 1024};
    WorkerPool logins{2, 32};
    WorkerPool knownDevices{2, 32};

    WorkerPool& of(Lane lane);
    void stop();
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// The routes of one listener, by method and exact path.
class Routes {
  public:
    // Picks the lane of a request that has arrived whole (on the event thread: quick checks only).
    using Chooser = std::function<Lane(const httplib::Request&)>;
    struct Route {
        Handler handler;
        Lane lane;
        Chooser choose;  // when set, picks the lane instead
    };
    Routes& Get(const std::string& path, Handler handler, Lane lane = Lane::Pages);
    Routes& Post(const std::string& path, Handler handler, Lane lane = Lane::Pages);
    Routes& Post(const std::string& path, Handler handler, Chooser choose);
    const Route* find(const std::string& method, const std::string& path) const;
    bool hasPath(const std::string& path) const;

  private:
    std::map<std::pair<std::string, std::string>, Route> routes_;
};

// PEM texts of the certificate chain and its key, for https.
struct TlsPem {
    std::string certificate, key;
};

// A listening socket bound at (port 0: a free one); -1 with a reason naming the port.
int bindListener(const ListenAddress& at, std::string* error);

class HttpServer {
  public:
    HttpServer(Routes routes, Lanes& lanes, ConnectionGuard& guard, HttpLimits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds at (port 0: a free one) and starts serving, over TLS when tls is given; false with
    // a reason naming the port.
    bool start(const ListenAddress& at, const TlsPem* tls, std::string* error);
    // The same on a socket bindListener() made, which the server takes over (closed on failure).
    bool start(int listener, const TlsPem* tls, std::string* error);
    // Stops taking connections; the ones open are still served.
    void quiesce();
    // Waits (at most longest) until every request handed to a pool has had its answer sent,
    // so no card is stored without its sender hearing of it. For stopping, after the lanes.
    void finishAnswers(std::chrono::milliseconds longest);
    // Closes every connection. The lanes must have stopped first (no handler still running).
    void stop();
    int port() const { return port_; }

    struct Exchange;

  private:
    friend struct MhdCallbacks;
    int begin(MHD_Connection* connection, Exchange& ex, const char* url, const char* method);
    int dispatch(MHD_Connection* connection, Exchange& ex);
    int answer(MHD_Connection* connection, Exchange& ex);
    long streamRead(Exchange& ex, char* buffer, std::size_t max);
    void answerDone();

    Routes routes_;
    Lanes& lanes_;
    ConnectionGuard& guard_;
    HttpLimits limits_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    std::mutex answersMutex_;
    std::condition_variable answersSent_;
    int answersDue_ = 0;
};

}  // namespace miraty::reportserver
