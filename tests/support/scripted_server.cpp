#include "scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

namespace miraty::test {

ScriptedServer::ScriptedServer(Script script)
    : script_(std::move(script)), listener_([this](int s) { serve(s); }) {}

ScriptedServer::~ScriptedServer() = default;

std::string ScriptedServer::address() const {
    return "http://127.0.0.1:" + std::to_string(listener_.port());
}

void ScriptedServer::serve(int socket) {
    Connection connection(*this, socket);
    connection.request_ = listener_.readHeaders(socket, 64 * 1024);
    if (connection.request_.find("\r\n\r\n") != std::string::npos) {
        ++requests_;
        script_(connection);
    }
    ::shutdown(socket, SHUT_RDWR);
}

bool ScriptedServer::Connection::send(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        pollfd fds[2] = {{socket_, POLLOUT, 0}, {server_.listener_.stopFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents || !(fds[0].revents & POLLOUT))
            return false;
        const ssize_t n = ::send(socket_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedServer::Connection::pause(int ms) {
    pollfd fds[1] = {{server_.listener_.stopFd(), POLLIN, 0}};
    return ::poll(fds, 1, ms) == 0;
}

}  // namespace miraty::test
