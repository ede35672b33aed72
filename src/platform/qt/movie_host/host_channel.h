#pragma once
// Both sides of the socket between the app and a movie host: one line per message, no line
// longer than protocol::kMaxLineBytes (a longer one is cut there, with a mark), and the host's
// diagnostic lines held to a rate.
#include <chrono>
#include <cstdint>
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
    // The next whole line (without its newline) read so far; a line longer than the cap is
    // given cut, with the mark, as soon as the cap is passed, and the rest of it is dropped.
    std::optional<std::string> takeLine();
    // The oldest descriptor not taken yet (the caller owns it); -1: none.
    int takeDescriptor();

  private:
    std::string buffer_;
    std::deque<int> descriptors_;
    bool dropping_ = false;  // the rest of a cut line is dropped up to its newline
};

// A text cut to the line cap, with the mark when it was cut.
std::string cappedLine(std::string_view text);

// Lets at most protocol::kMostTraceLinesPerSecond lines through in each second; the lines held
// back are counted, and the count is there to tell once the second is over.
class LineRateCap {
  public:
    using Clock = std::chrono::steady_clock;
    // Whether a line at `now` may go; when a new second starts, `leftOut` gets the lines left
    // out in the seconds before (0: none).
    bool allow(Clock::time_point now, std::uint64_t& leftOut);
    // Once the second is over: the lines left out in it (0: none, or not over yet).
    std::uint64_t leftOutBy(Clock::time_point now);

  private:
    Clock::time_point second_{};
    int lines_ = 0;
    std::uint64_t leftOut_ = 0;
};

class MovieHostChannel {
  public:
    // Sends one line (a newline inside becomes a space, a text past the cap is cut); false once
    // the app's side is gone. Diagnostic lines (kind "trace") are held to the rate cap.
    static bool send(std::string_view kind, std::string_view text = {});
    // Sends a line as it stands (an answer), with a descriptor when fd >= 0.
    static bool answer(std::string_view line, int fd = -1);
};

}  // namespace miraty::platform::qt
