#include "platform/qt/movie_host/host_channel.h"

#include <fcntl.h>
#include <sys/socket.h>

#include "platform/qt/movie_host/host_process.h"

namespace miraty::platform::qt {

bool MovieHostChannel::present() {
    return ::fcntl(kChannelFd, F_GETFD) != -1;
}

bool MovieHostChannel::send(std::string_view kind, std::string_view text) {
    std::string line(kind);
    if (!text.empty()) {
        line += ' ';
        for (char c : text)
            line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    line += '\n';
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(kChannelFd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace miraty::platform::qt
