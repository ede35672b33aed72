#include "platform/qt/movie_host/host_channel.h"

#include <sys/socket.h>

#include "platform/qt/movie_host/host_process.h"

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
