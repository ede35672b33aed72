#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

namespace miraty::bench {

int connectFrom(const std::string& address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, server{};
    local.sin_family = server.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    server.sin_port = htons(static_cast<uint16_t>(port));
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

RawClient::~RawClient() {
    drop();
}

bool RawClient::connect() {
    if (fd_ < 0)
        fd_ = connectFrom(from_, port_);
    return fd_ >= 0;
}

void RawClient::drop() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int RawClient::request(const std::string& method, const std::string& path, const std::string& head,
                       const std::string& body, std::string* whole) {
    if (!connect())
        return -1;
    const std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + head +
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        drop();
        return -1;
    }
    std::string answer;
    char buffer[8192];
    std::size_t headEnd = std::string::npos, length = 0;
    while (headEnd == std::string::npos || answer.size() < headEnd + 4 + length) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            drop();
            return -1;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos &&
            (headEnd = answer.find("\r\n\r\n")) != std::string::npos) {
            for (std::size_t at = answer.find("\r\n"); at < headEnd;
                 at = answer.find("\r\n", at + 2))
                if (::strncasecmp(answer.c_str() + at + 2, "content-length:", 15) == 0)
                    length = std::stoul(answer.substr(at + 17));
        }
    }
    const int status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : -1;
    if (whole)
        *whole = answer;
    if (answer.find("\r\nConnection: close") < headEnd ||
        answer.find("\r\nconnection: close") < headEnd)
        drop();
    return status;
}

}  // namespace miraty::bench
