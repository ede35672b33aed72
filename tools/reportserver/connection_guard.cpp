#include "connection_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace miraty::reportserver {
namespace {

constexpr auto kSweepEvery = std::chrono::milliseconds(100);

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

ConnectionGuard::ConnectionGuard(HttpLimits limits) : limits_(limits) {
    sweeper_ = std::thread([this] { sweep(); });
}

ConnectionGuard::~ConnectionGuard() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    sweeper_.join();
}

bool ConnectionGuard::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = perAddress_.find(address);
    return static_cast<int>(open_.size()) < limits_.connections &&
           (it == perAddress_.end() || it->second < limits_.connectionsPerAddress);
}

void ConnectionGuard::opened(const void* connection, int fd, const std::string& address) {
    std::lock_guard lock(mutex_);
    open_[connection] =
        Watch{fd, address, true, Clock::now() + std::chrono::seconds(limits_.requestSeconds)};
    ++perAddress_[address];
}

void ConnectionGuard::received(const void* connection) {
    std::lock_guard lock(mutex_);
    if (const auto it = open_.find(connection); it != open_.end())
        it->second.receiving = false;
}

void ConnectionGuard::answered(const void* connection) {
    std::lock_guard lock(mutex_);
    if (const auto it = open_.find(connection); it != open_.end()) {
        it->second.receiving = true;
        it->second.deadline = Clock::now() + std::chrono::seconds(limits_.requestSeconds);
    }
}

void ConnectionGuard::closed(const void* connection) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(connection);
    if (it == open_.end())
        return;
    if (const auto count = perAddress_.find(it->second.address);
        count != perAddress_.end() && --count->second <= 0)
        perAddress_.erase(count);
    open_.erase(it);
}

void ConnectionGuard::sweep() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kSweepEvery, [&] { return stopping_; })) {
        const auto now = Clock::now();
        // The socket is only shut down, never closed here: it stays the connection's until the
        // event thread closes it, which it does only after closed() has taken it off this list.
        for (auto& [connection, watch] : open_) {
            if (watch.receiving && now >= watch.deadline) {
                ::shutdown(watch.fd, SHUT_RDWR);
                watch.receiving = false;
            }
        }
    }
}

}  // namespace miraty::reportserver
