#pragma once
// The host's side of its socket to the app (file descriptor kChannelFd): one line per message.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace miraty::platform::qt {

// Writes all of text to the socket fd; false when its other side is gone.
bool sendAll(int fd, std::string_view text);

// The lines that come on one end of a channel, and the descriptors sent with them (in the order
// sent; a descriptor is here once the line it came with has been read). Descriptors not taken
// are closed with the reader.
class ChannelReader {
  public:
    ChannelReader() = default;
    ~ChannelReader();
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;

    // Reads what one read of the socket gives; false once its other side is gone.
    bool receive(int socket);
    // The next whole line (without its newline) read so far.
    std::optional<std::string> takeLine();
    // The oldest descriptor not taken yet (the caller owns it); -1: none.
    int takeDescriptor();

  private:
    std::string buffer_;
    std::deque<int> descriptors_;
};

class MovieHostChannel {
  public:
    // Sends one line (a newline inside becomes a space); false once the app's side is gone.
    static bool send(std::string_view kind, std::string_view text = {});
};

}  // namespace miraty::platform::qt
