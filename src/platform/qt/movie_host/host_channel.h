#pragma once
// The host's side of its socket to the app (file descriptor kChannelFd): one line per message.
#include <string>
#include <string_view>

namespace miraty::platform::qt {

// Writes all of text to the socket fd; false when its other side is gone.
bool sendAll(int fd, std::string_view text);

class MovieHostChannel {
  public:
    // Sends one line (a newline inside becomes a space); false once the app's side is gone.
    static bool send(std::string_view kind, std::string_view text = {});
};

}  // namespace miraty::platform::qt
