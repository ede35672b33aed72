#pragma once
// The connection limits the listeners of one service share, and a deadline for each request to
// arrive whole. A connection past its deadline is shut down (its socket stops both ways), which
// ends it in the event thread however slowly its bytes trickle in.
//
// A connection is, at any moment, one of:
//   - receiving: its request is under way (or, new, has not begun): counts against its address;
//   - idle: kept alive after an answer with no byte of a next request yet: counts against no
//     address, and is the first to be closed when room is needed;
//   - answered: its whole request is with a worker; never closed to make room.
// A new connection is refused only when its address has limits.connectionsPerAddress requests
// under way. At an address's limit its oldest idle connection is closed to make room; at the
// total limit the oldest idle connections anywhere, then the slowest requests under way (the
// fewest bytes for the longest time), in a batch, so a full service takes new clients rather
// than refusing them. Bytes are counted by the kernel (socket_progress.h).
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http_limits.h"

namespace miraty::reportserver {

// The text form of a socket address ("10.0.0.7", "2001:db8::1"); IPv4-mapped IPv6 addresses
// read as IPv4.
std::string addressText(const sockaddr* address);

class ConnectionGuard {
  public:
    using Log = std::function<void(const std::string&)>;
    explicit ConnectionGuard(HttpLimits limits, Log log = {});
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Whether a new connection from address may open; may close others to make room.
    bool admit(const std::string& address);
    // A connection opened (socket fd); its first request's clock starts.
    void opened(const void* connection, int fd, const std::string& address);
    // Its request has arrived whole: no deadline while it is answered. False when the
    // connection is being closed (cut off or closed to make room): the request is not served.
    bool received(const void* connection);
    // Its answer went out: the clock of the next request starts.
    void answered(const void* connection);
    void closed(const void* connection);

  private:
    using Clock = std::chrono::steady_clock;
    enum class State { Receiving, Answered };
    struct Watch {
        const void* connection = nullptr;
        int fd = -1;
        std::string address;
        State state = State::Receiving;
        bool keptAlive = false;         // it has had an answer
        bool closing = false;           // shut down, waiting for the event thread to close it
        Clock::time_point since;        // opened, or its last answer sent
        Clock::time_point deadline;     // of the request under way
        std::uint64_t bytesBefore = 0;  // received before the request under way
    };
    bool idle(const Watch& watch) const;
    // Shuts the connection's socket down and stops counting it.
    void close(Watch& watch);
    void forget(Watch& watch);
    // Closes an address's oldest idle connection; false when it has none.
    bool closeIdleOf(const std::string& address);
    // Closes a batch of the idle and slowest connections; how many.
    int makeRoom(Clock::time_point now);
    void sweep();

    HttpLimits limits_;
    Log log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<const void*, Watch> open_;
    std::unordered_map<std::string, std::vector<const void*>> byAddress_;
    int counted_ = 0;  // open and not closing
    Clock::time_point lastRoomLine_{};
    int closedForRoom_ = 0;  // since the last line about it
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace miraty::reportserver
