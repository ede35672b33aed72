#pragma once
// One HTTP(S) listener on its own thread that can be closed and opened again on the same port.
// A closed listener refuses connections, so clients see the server as unreachable, and keeps
// its port bound meanwhile, so no other server takes it before it opens again.
//
// Closing returns promptly in every state: right after opening, while answers are sent and
// while answers are held. By default each answer ends its connection, so no idle kept-alive
// connection keeps a worker waiting for the client's next request. A listener that keeps
// connections alive (as a production server does) waits up to that long for them at a close.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "http.h"

namespace miraty::devserver {

class Listener {
  public:
    // Builds a fully configured server (routes, TLS) for each opening.
    using Factory = std::function<std::unique_ptr<httplib::Server>()>;
    // closing(true) before the listener stops: held and delayed answers must end then (the
    // listener waits for every answer). closing(false) once it has stopped.
    using Closing = std::function<void(bool closing)>;

    // keepAliveSeconds: how long a connection waits for its next request; 0 ends every
    // connection with its answer.
    Listener(std::string host, Factory factory, Closing closing, int keepAliveSeconds = 0);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds port (0: a free port, remembered for later openings) and starts accepting.
    // Opening an open listener changes nothing. False with a reason naming the port when it
    // is taken (never shared: no SO_REUSEPORT).
    bool open(int port, std::string* error);
    // Reopens on the remembered port.
    bool reopen(std::string* error) { return open(port_, error); }
    void close();
    int port() const { return port_; }

  private:
    std::string host_;
    Factory factory_;
    Closing closing_;
    int keepAliveSeconds_;
    mutable std::mutex mutex_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int socket_ = -1;  // our own reference to server_'s listening socket
    int port_ = 0;
    int held_ = -1;  // bound, not listening, while closed

    void releasePort();
};

}  // namespace miraty::devserver
