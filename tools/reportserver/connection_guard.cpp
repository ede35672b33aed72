/*
 * Keeps the record of open connections for the listeners that share a guard, and shuts down those
 * that are late or stand in the way of new ones. A connection passes admit, is entered by opened,
 * moves between received and answered with its requests, and leaves through closed. One mutex
 * covers the whole record, because a sweeper thread enforces the deadlines beside the callers; the
 * private helpers expect it held. A connection being shut down leaves the counts at once but stays
 * in open_ until closed is called.
 */
#include "connection_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "socket_progress.h"

namespace miraty::reportserver {
namespace {

// A deadline can be overrun by about this much: with 10 seconds allowed, the cut comes between
// 10.0 and roughly 10.1.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
// A request younger than this is never closed to make room: a pupil's card arrives in
// milliseconds, and a connection just opened has had no time to send anything.
constexpr auto kYoungRequest = std::chrono::seconds(1);
// At the total limit, this share of it is closed at once, so the counting is not repeated
// for every new connection of a flood.
constexpr int kRoomShare = 64;

}  // namespace

std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

ConnectionGuard::ConnectionGuard(HttpLimits limits, Log log)
    : limits_(limits), log_(std::move(log)) {
    sweeper_ = std::thread([this] { sweep(); });
}

ConnectionGuard::~ConnectionGuard() {
    {
        // Set under the mutex, so the sweeper cannot check the flag, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    sweeper_.join();
}

bool ConnectionGuard::idle(const Watch& watch) const {
    if (watch.closing || watch.state != State::Receiving || !watch.keptAlive)
        return false;
    // Answered at 900 bytes and still at 900 means idle; 901 means a request has begun. A count
    // that cannot be had is taken as not idle.
    const auto bytes = bytesReceived(watch.fd);
    return bytes && *bytes == watch.bytesBefore;
}

// The socket is only shut down, never closed here: it stays the connection's until the event
// thread closes it, which it does only after closed() has taken it off the list.
void ConnectionGuard::close(Watch& watch) {
    ::shutdown(watch.fd, SHUT_RDWR);
    forget(watch);
}

// Must run once per connection, or counted_ drops twice; closed() tests closing for that reason.
// The address entry goes with its last connection, so byAddress_ does not grow with past clients.
void ConnectionGuard::forget(Watch& watch) {
    watch.closing = true;
    --counted_;
    auto& mine = byAddress_[watch.address];
    std::erase(mine, watch.connection);
    if (mine.empty())
        byAddress_.erase(watch.address);
}

bool ConnectionGuard::closeIdleOf(const std::string& address) {
    const auto it = byAddress_.find(address);
    if (it == byAddress_.end())
        return false;
    Watch* oldest = nullptr;
    for (const void* c : it->second) {
        Watch& w = open_.at(c);
        if (idle(w) && (!oldest || w.since < oldest->since))
            oldest = &w;
    }
    if (!oldest)
        return false;
    // Closed only after the loop, because forget() changes the very list the loop walks and may
    // erase it.
    close(*oldest);
    return true;
}

int ConnectionGuard::makeRoom(Clock::time_point now) {
    struct Candidate {
        Watch* watch;
        bool idle;
        double rate;  // bytes a second of the request under way
    };
    std::vector<Candidate> candidates;
    for (auto& [connection, w] : open_) {
        if (w.closing || w.state != State::Receiving)
            continue;
        const auto bytes = bytesReceived(w.fd);
        if (!bytes)
            continue;
        // The min keeps the unsigned difference from wrapping when the count is below bytesBefore.
        // 4000 bytes in 2 seconds rate 2000; 300 bytes in 3 seconds rate 100 and are closed first.
        const std::uint64_t sent = *bytes - std::min(*bytes, w.bytesBefore);
        if (w.keptAlive && sent == 0) {
            candidates.push_back({&w, true, 0});
        } else if (now - w.since >= kYoungRequest) {
            const double seconds = std::chrono::duration<double>(now - w.since).count();
            candidates.push_back({&w, false, static_cast<double>(sent) / seconds});
        }
    }
    // Idle ones first, oldest first; then the slowest requests, the older first among equals.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.idle != b.idle)
            return a.idle;
        if (!a.idle && a.rate != b.rate)
            return a.rate < b.rate;
        return a.watch->since < b.watch->since;
    });
    // A limit of 16384 gives a batch of 256; a limit below 64 still gives 1.
    const std::size_t batch =
        static_cast<std::size_t>(std::max(1, limits_.connections / kRoomShare));
    // The candidates' pointers stay valid while closing, since close() marks entries of open_ but
    // erases none.
    const std::size_t n = std::min(batch, candidates.size());
    for (std::size_t i = 0; i < n; ++i)
        close(*candidates[i].watch);
    return static_cast<int>(n);
}

// Only checks and makes room; the connection is counted when opened() is called. At the total
// limit it is refused if makeRoom finds nothing to close, as when all are answered or too young.
bool ConnectionGuard::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (const auto it = byAddress_.find(address);
        it != byAddress_.end() &&
        static_cast<int>(it->second.size()) >= limits_.connectionsPerAddress &&
        !closeIdleOf(address))
        return false;
    if (counted_ < limits_.connections)
        return true;
    const auto now = Clock::now();
    const int made = makeRoom(now);
    closedForRoom_ += made;
    // The log is called with the mutex held, so it must not call back into the guard.
    if (log_ && closedForRoom_ > 0 && now - lastRoomLine_ >= std::chrono::seconds(1)) {
        log_("connections at their limit of " + std::to_string(limits_.connections) + ": " +
             std::to_string(closedForRoom_) +
             " idle or slowest connections closed to make room since the last such line");
        lastRoomLine_ = now;
        closedForRoom_ = 0;
    }
    return made > 0;
}

void ConnectionGuard::opened(const void* connection, int fd, const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    Watch& w = open_[connection];
    w = Watch{};
    w.connection = connection;
    w.fd = fd;
    w.address = address;
    w.since = now;
    w.deadline = now + std::chrono::seconds(limits_.requestSeconds);
    w.bytesBefore = 0;  // every byte of a new connection is its first request's
    byAddress_[address].push_back(connection);
    ++counted_;
}

bool ConnectionGuard::received(const void* connection) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(connection);
    if (it == open_.end() || it->second.closing)
        return false;
    it->second.state = State::Answered;
    return true;
}

void ConnectionGuard::answered(const void* connection) {
    std::lock_guard lock(mutex_);
    if (const auto it = open_.find(connection); it != open_.end()) {
        Watch& w = it->second;
        const auto now = Clock::now();
        w.state = State::Receiving;
        w.keptAlive = true;
        w.since = now;
        w.deadline = now + std::chrono::seconds(limits_.requestSeconds);
        // An unknown count becomes 0, so bytes already received make the connection look busy
        // rather than idle.
        w.bytesBefore = bytesReceived(w.fd).value_or(0);
    }
}

void ConnectionGuard::closed(const void* connection) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(connection);
    if (it == open_.end())
        return;
    if (!it->second.closing)
        forget(it->second);
    open_.erase(it);
}

void ConnectionGuard::sweep() {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, so the other methods run between sweeps.
    while (!wake_.wait_for(lock, kSweepEvery, [&] { return stopping_; })) {
        const auto now = Clock::now();
        for (auto& [connection, watch] : open_)
            if (!watch.closing && watch.state == State::Receiving && now >= watch.deadline)
                close(watch);
    }
}

}  // namespace miraty::reportserver

namespace miraty::reportserver {

// Solves connections + connections / 8 + 64 + kOwnFiles <= openFiles for connections, but never
// goes below 16. With 1024 descriptors: 832 * 8 / 9 = 739, and 739 + 92 + 64 + 128 = 1023.
HttpLimits fitToDescriptors(HttpLimits limits, long openFiles) {
    constexpr long kOwnFiles = 128;  // listeners, the database, logs, certificates
    const long fits = std::max(16L, (openFiles - kOwnFiles - 64) * 8 / 9);
    limits.connections = static_cast<int>(std::min<long>(limits.connections, fits));
    return limits;
}

}  // namespace miraty::reportserver
