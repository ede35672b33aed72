#pragma once
// The host's side of its socket to the app (file descriptor kChannelFd): one line per message.
#include <optional>
#include <string>
#include <string_view>

namespace miraty::platform::qt {

class MovieHostChannel {
  public:
    // Sends one line (a newline inside becomes a space); false once the app's side is gone.
    static bool send(std::string_view kind, std::string_view text = {});
    // Whether this process was started as a movie host (it has the channel).
    static bool present();
};

}  // namespace miraty::platform::qt
