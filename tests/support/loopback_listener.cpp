/*
 * Accepts loopback connections on one thread and hands each to the serve function on a thread of
 * its own. A pipe carries the stop signal: nothing is written to it, and closing its write end
 * wakes every poll that watches the read end. The destructor ends the accept loop this way and
 * then joins the connection threads, so a serve function has to watch stopFd() to return in time.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

namespace miraty::test {

LoopbackListener::LoopbackListener(Serve serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("LoopbackListener: cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
    ::close(stopPipe_[1]);  // every poll on stopFd() sees the pipe end
    // Once the acceptor has ended, no thread can be added to connections_, so the swap below takes
    // them all.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& t : connections)
        t.join();
    ::close(stopPipe_[0]);
    ::close(listener_);
}

bool LoopbackListener::stopping() const {
    // The closed write end shows as POLLHUP, which poll reports unasked; the zero timeout makes
    // this answer at once.
    pollfd fds[1] = {{stopPipe_[0], POLLIN, 0}};
    return ::poll(fds, 1, 0) > 0;
}

void LoopbackListener::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Stop is looked at before the listener, so a connection still waiting at that moment is
        // not accepted.
        if (fds[1].revents)
            return;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, socket] {
            serve_(socket);
            ::close(socket);
        });
    }
}

std::string LoopbackListener::readHeaders(int socket, std::size_t limit) const {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < limit) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents)
            break;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
}

}  // namespace miraty::test
