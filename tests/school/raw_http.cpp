#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace miraty::test {

RawConnection::RawConnection(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // The local port is left at 0, so the kernel picks a free one and only the address is fixed.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
}

bool RawConnection::readFor(int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[4096];
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // An error such as a reset counts as closed, just like an orderly end (0).
        if (n <= 0)
            return true;
        read_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string RawConnection::readAll(int waitMs) {
    readFor(waitMs);
    return read_;
}

int RawConnection::status(int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (read_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end &&
           !closedWithin(50)) {
    }
    if (read_.rfind("HTTP/1.", 0) != 0 || read_.size() < 12)
        return 0;
    // In "HTTP/1.1 200" the code starts at offset 9 and takes 3 characters, hence the minimum of
    // 12 above.
    return std::stoi(read_.substr(9, 3));
}

bool RawConnection::closedWithin(int waitMs) {
    return readFor(waitMs);
}

std::string rawCardPost(const std::string& body, const std::string& extraHeaders) {
    return "POST /sendkarnameh.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "\r\n" + body;
}

}  // namespace miraty::test
