#pragma once
// A TCP listener on a free port of 127.0.0.1 serving each connection on a thread of its own, for
// the tests' hand-made servers (real sockets). The connection code polls stopFd() beside its
// socket: it becomes readable when the listener stops. The destructor stops the listener and
// waits for every connection's thread.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace miraty::test {

class LoopbackListener {
  public:
    // Serves one connection; the socket is closed after it returns.
    using Serve = std::function<void(int socket)>;
    explicit LoopbackListener(Serve serve);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    int stopFd() const { return stopPipe_[0]; }
    bool stopping() const;
    // Reads from socket up to the end of an HTTP request's headers ("\r\n\r\n" included, with
    // whatever came after it), at most limit bytes; stops early when the peer ends or the
    // listener stops.
    std::string readHeaders(int socket, std::size_t limit) const;

  private:
    void acceptLoop();

    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace miraty::test
