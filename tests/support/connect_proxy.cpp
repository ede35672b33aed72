/*
 * Tunnels CONNECT requests to servers on loopback while imitating a slower link that may break
 * off. listener_ hands a connection to serve(), which reads the request, records its target,
 * connects and passes both sockets to relay(). That loop queues received pieces with a due time
 * and sleeps in poll() until one falls due or more arrives. Latency acts in both directions, pace
 * and cut only towards the client.
 */
#include "connect_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <deque>
#include <stdexcept>

namespace miraty::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr std::size_t kPieceBytes = 16 * 1024;

int connectLoopback(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

bool sendAll(int s, const char* data, std::size_t size) {
    while (size > 0) {
        // A send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that could end the process.
        const ssize_t n = ::send(s, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes on their way in one direction, each piece due at a time (its arrival plus the latency,
// later when the pace holds it back).
struct Lane {
    struct Piece {
        Clock::time_point due;
        std::string bytes;
    };
    // Due times never decrease along the queue, so the front piece is the next to send.
    std::deque<Piece> pieces;
    // When the paced link will have carried all that is queued so far.
    Clock::time_point paceFree = Clock::now();
    bool closed = false;  // the sending side has ended
};

}  // namespace

ConnectProxy::ConnectProxy() : ConnectProxy(Options{}) {}

ConnectProxy::ConnectProxy(Options options)
    : options_(options), cutAfter_(options.cutAfter), listener_([this](int s) { serve(s); }) {}

ConnectProxy::~ConnectProxy() = default;

std::string ConnectProxy::address() const {
    return "http://127.0.0.1:" + std::to_string(listener_.port());
}

std::vector<std::string> ConnectProxy::targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

void ConnectProxy::serve(int client) {
    const std::string request = listener_.readHeaders(client, kMaxRequestBytes);
    const auto headersEnd = request.find("\r\n\r\n");
    // "CONNECT 127.0.0.1:PORT HTTP/1.1"
    std::string target;
    if (headersEnd != std::string::npos && request.rfind("CONNECT ", 0) == 0)
        target = request.substr(8, request.find(' ', 8) - 8);
    const auto colon = target.rfind(':');
    const std::string host = colon == std::string::npos ? "" : target.substr(0, colon);
    const int port = colon == std::string::npos ? 0 : std::atoi(target.c_str() + colon + 1);
    {
        std::lock_guard lock(mutex_);
        // Recorded before it is judged, so refused targets are listed too, and an unusable request
        // as an empty string.
        targets_.push_back(target);
    }
    const bool loopback = host == "127.0.0.1" || host == "localhost";
    const int upstream = loopback && port > 0 ? connectLoopback(port) : -1;
    if (upstream < 0) {
        const std::string refused = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        sendAll(client, refused.data(), refused.size());
        return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    // headersEnd is valid here, since without it target would be empty and upstream -1. These
    // bytes go on at once, outside the lanes and their latency.
    const std::string early = request.substr(headersEnd + 4);  // the client spoke first
    if (sendAll(client, established.data(), established.size()) &&
        sendAll(upstream, early.data(), early.size()))
        relay(client, upstream);
    ::close(upstream);
}

// Relays until either side ends, the proxy stops or the cut is reached. Lane 0 goes to the
// client (paced, delayed), lane 1 to the server (delayed).
void ConnectProxy::relay(int client, int upstream) {
    Lane lanes[2];
    const int from[2] = {upstream, client};
    const int to[2] = {client, upstream};
    std::int64_t towardsClient = 0;
    char buffer[kPieceBytes];
    for (;;) {
        const auto now = Clock::now();
        // Send what is due.
        for (int i = 0; i < 2; ++i) {
            Lane& lane = lanes[i];
            while (!lane.pieces.empty() && lane.pieces.front().due <= now) {
                std::string& bytes = lane.pieces.front().bytes;
                if (i == 0) {
                    const std::int64_t cut = cutAfter_.load();
                    // With a cut at 1000 and 900 bytes sent, a 300-byte piece goes out as 100
                    // bytes and the relay ends. A piece that ends exactly at the cut is sent
                    // whole; a negative cut means none.
                    if (cut >= 0 && towardsClient + static_cast<std::int64_t>(bytes.size()) > cut) {
                        sendAll(to[i], bytes.data(), static_cast<std::size_t>(cut - towardsClient));
                        relayed_ += cut - towardsClient;
                        return;
                    }
                    towardsClient += static_cast<std::int64_t>(bytes.size());
                    relayed_ += static_cast<std::int64_t>(bytes.size());
                }
                if (!sendAll(to[i], bytes.data(), bytes.size()))
                    return;
                lane.pieces.pop_front();
            }
            // An ended sender stops the relay only after its queued pieces are delivered; what the
            // other lane still holds is dropped.
            if (lane.closed && lane.pieces.empty())
                return;
        }
        // Wait for more, or for the next piece to fall due.
        int timeout = -1;
        for (const Lane& lane : lanes)
            if (!lane.pieces.empty()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    lane.pieces.front().due - now);
                // The cast drops fractions, so 1 ms is added: 4.7 ms becomes 5, where 4 would wake
                // too early and spin.
                const int ms = static_cast<int>(std::max<std::int64_t>(wait.count(), 0)) + 1;
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        // Towards the client, read no more while the pace holds back more than the link
        // carries in its latency and a little more (the sender then feels the pace as TCP
        // back-pressure).
        std::size_t queued = 0;
        for (const Lane::Piece& piece : lanes[0].pieces)
            queued += piece.bytes.size();
        // At 1000000 bytes a second and 100 ms latency this is 120000 bytes, which becomes the
        // limit; at 100000 a second it is 12000, and the 64 KiB floor applies.
        const double inFlight = options_.bytesPerSecond *
                                (std::chrono::duration<double>(options_.latency).count() + 0.02);
        const bool paced = options_.bytesPerSecond > 0 &&
                           static_cast<double>(queued) > std::max(inFlight, 64.0 * 1024);
        // Entry i watches the source of lane i, which the reading loop relies on; poll() reports
        // hang-ups and errors even where no events are asked for.
        pollfd fds[3] = {{from[0], static_cast<short>(lanes[0].closed || paced ? 0 : POLLIN), 0},
                         {from[1], static_cast<short>(lanes[1].closed ? 0 : POLLIN), 0},
                         {listener_.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0)
            continue;
        if (fds[2].revents)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(from[i], buffer, sizeof buffer, 0);
            // An error counts as the end of that side, just as an orderly close does.
            if (n <= 0) {
                lanes[i].closed = true;
                continue;
            }
            Lane& lane = lanes[i];
            auto due = Clock::now() + options_.latency;
            if (i == 0 && options_.bytesPerSecond > 0) {
                const auto span =
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(n) / options_.bytesPerSecond));
                // At 100000 bytes a second, two 10000-byte pieces arriving together fall due after
                // 0.1 s and 0.2 s; a latency of 50 ms changes neither, as the later time wins.
                // Counting from now when the link is idle keeps unused time from turning into a
                // burst.
                lane.paceFree = std::max(lane.paceFree, Clock::now()) + span;
                due = std::max(due, lane.paceFree);
            }
            lane.pieces.push_back({due, std::string(buffer, static_cast<std::size_t>(n))});
        }
    }
}

}  // namespace miraty::test
