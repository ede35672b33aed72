#pragma once
// The connection limits the listeners of one service share: at most limits.connections open
// connections in all and limits.connectionsPerAddress from one client address, and a deadline
// for each request to arrive whole. A connection past its deadline is shut down (its socket
// stops both ways), which ends it in the event thread however slowly its bytes trickle in.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "http_limits.h"

namespace miraty::reportserver {

// The text form of a socket address ("10.0.0.7", "2001:db8::1"); IPv4-mapped IPv6 addresses
// read as IPv4.
std::string addressText(const sockaddr* address);

class ConnectionGuard {
  public:
    explicit ConnectionGuard(HttpLimits limits);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Whether a new connection from address may open.
    bool admit(const std::string& address);
    // A connection opened (socket fd); its first request's clock starts.
    void opened(const void* connection, int fd, const std::string& address);
    // Its request has arrived whole: no deadline while it is answered.
    void received(const void* connection);
    // Its answer went out: the clock of the next request starts.
    void answered(const void* connection);
    void closed(const void* connection);

  private:
    using Clock = std::chrono::steady_clock;
    struct Watch {
        int fd;
        std::string address;
        bool receiving;
        Clock::time_point deadline;
    };
    void sweep();

    HttpLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<const void*, Watch> open_;
    std::unordered_map<std::string, int> perAddress_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace miraty::reportserver
