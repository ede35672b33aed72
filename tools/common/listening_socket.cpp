/*
 * Turns a host and port into a listening descriptor by resolving the name, then creating, binding
 * and listening on one socket; the caller owns the result and closes it. Each failure closes or
 * frees what was acquired and becomes a readable reason. The probe for a usable port runs this
 * same path and closes the socket again, so its answer holds for that moment and reserves nothing.
 */
#include "listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace miraty::tools {
namespace {

std::string where(const std::string& host, int port) {
    return "port " + std::to_string(port) + " on " + host;
}

}  // namespace

int bindListeningSocket(const std::string& host, int port, int backlog, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return -1;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With the null host passed below for an empty name, AI_PASSIVE yields the wildcard address;
    // AI_NUMERICSERV skips the service-name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc =
            ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
        rc != 0)
        return fail("cannot listen on " + host + ": " + ::gai_strerror(rc));
    // Just the first address found is tried, be it IPv4 or IPv6.
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::freeaddrinfo(found);
        return fail("cannot listen on " + where(host, port) + ": " + std::strerror(errno));
    }
    // Must be set before bind, which is the call that consults it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const int bound = ::bind(fd, found->ai_addr, found->ai_addrlen);
    // Saved at once, because freeaddrinfo may overwrite errno.
    const int bindErrno = errno;
    ::freeaddrinfo(found);
    if (bound != 0 || ::listen(fd, backlog) != 0) {
        // listen runs only after a successful bind, so errno is its own in that case; it is copied
        // before close can change it.
        const int why = bound != 0 ? bindErrno : errno;
        ::close(fd);
        if (why == EADDRINUSE)
            return fail(where(host, port) +
                        " is already in use (another server is listening "
                        "there; stop it or choose another port)");
        return fail("cannot listen on " + where(host, port) + ": " + std::strerror(why));
    }
    return fd;
}

int boundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // The family tells which structure the storage holds; ports are kept in network byte order,
    // hence ntohs.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

std::string listenProblem(const std::string& host, int port) {
    std::string error;
    const int fd = bindListeningSocket(host, port, 1, &error);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0 ? "" : error;
}

}  // namespace miraty::tools
