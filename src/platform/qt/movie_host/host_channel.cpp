#include "platform/qt/movie_host/host_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/qt/movie_host/host_process.h"
#include "platform/qt/movie_host/shared_frame.h"

namespace miraty::platform::qt {

bool sendAll(int fd, std::string_view text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

ChannelReader::~ChannelReader() {
    for (int fd : descriptors_)
        ::close(fd);
}

bool ChannelReader::receive(int socket) {
    auto chunk = receiveWithDescriptor(socket, false);
    if (!chunk)
        return false;
    buffer_ += chunk->text;
    if (chunk->fd >= 0)
        descriptors_.push_back(chunk->fd);
    return true;
}

std::optional<std::string> ChannelReader::takeLine() {
    const auto at = buffer_.find('\n');
    if (at == std::string::npos)
        return std::nullopt;
    std::string line = buffer_.substr(0, at);
    buffer_.erase(0, at + 1);
    return line;
}

int ChannelReader::takeDescriptor() {
    if (descriptors_.empty())
        return -1;
    const int fd = descriptors_.front();
    descriptors_.pop_front();
    return fd;
}

bool MovieHostChannel::send(std::string_view kind, std::string_view text) {
    std::string line(kind);
    if (!text.empty()) {
        line += ' ';
        for (char c : text)
            line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    line += '\n';
    return sendAll(kChannelFd, line);
}

}  // namespace miraty::platform::qt
