/*
 * Carries text lines, ended by newlines, over the socket between the app and a movie host, with
 * descriptors beside some of them. On the reading end, ChannelReader gathers bytes and descriptors
 * in receive and hands them out in takeLine and takeDescriptor, so a caller takes lines until
 * there is none and only then receives again. On the writing end, the host's threads share one
 * lock, which also guards the one trace cap, so lines do not mix and the count of lines left out
 * stays right.
 */
#include "platform/qt/movie_host/host_channel.h"

#include <sys/socket.h>

#include <unistd.h>
#include <mutex>

#include "platform/qt/movie_host/host_process.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/shared_frame.h"

namespace miraty::platform::qt {

bool sendAll(int fd, std::string_view text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // The socket may take only a part, so the loop goes on from what was sent. MSG_NOSIGNAL
        // makes a closed other side an error here instead of a SIGPIPE that would end the process.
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
    for (;;) {
        const auto at = buffer_.find('\n');
        if (dropping_) {
            // The rest of a line already given cut.
            buffer_.erase(0, at == std::string::npos ? buffer_.size() : at + 1);
            if (at == std::string::npos)
                return std::nullopt;
            dropping_ = false;
            continue;
        }
        if (at == std::string::npos) {
            // A line of just the cap's length still waits here, since its newline may be the next
            // byte.
            if (buffer_.size() <= protocol::kMaxLineBytes)
                return std::nullopt;
            std::string line = cappedLine(buffer_);
            buffer_.clear();
            // Without this the bytes still to come of the cut line would be given as a line of
            // their own.
            dropping_ = true;
            return line;
        }
        // The newline of this overlong line is here already, so it is cut without any dropping
        // afterwards.
        std::string line = at > protocol::kMaxLineBytes
                               ? cappedLine(std::string_view(buffer_).substr(0, at))
                               : buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
    }
}

int ChannelReader::takeDescriptor() {
    if (descriptors_.empty())
        return -1;
    const int fd = descriptors_.front();
    descriptors_.pop_front();
    return fd;
}

std::string cappedLine(std::string_view text) {
    if (text.size() <= protocol::kMaxLineBytes)
        return std::string(text);
    // Room is left for the mark, so the cut line with its mark is no longer than the cap.
    std::string line(text.substr(0, protocol::kMaxLineBytes - protocol::kCutMark.size()));
    // Not inside a character of several bytes.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
    // The loop above took the following bytes of the last character; its first byte goes here. Cut
    // after C3 A9, first A9 and then C3 is removed.
    if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80) != 0)
        line.pop_back();
    return line += protocol::kCutMark;
}

bool LineRateCap::allow(Clock::time_point now, std::uint64_t& leftOut) {
    leftOut = 0;
    // A second starts with the first line that comes after the one before is over, not at fixed
    // ticks of the clock.
    if (now - second_ >= std::chrono::seconds(1)) {
        leftOut = std::exchange(leftOut_, 0);
        second_ = now;
        lines_ = 0;
    }
    if (lines_ < protocol::kMostTraceLinesPerSecond) {
        ++lines_;
        return true;
    }
    ++leftOut_;
    return false;
}

// Takes the count without starting a new second; the next allow does that and then finds nothing
// left to tell.
std::uint64_t LineRateCap::leftOutBy(Clock::time_point now) {
    return now - second_ >= std::chrono::seconds(1) ? std::exchange(leftOut_, 0) : 0;
}

namespace {

LineRateCap& traceCap() {
    static LineRateCap cap;
    return cap;
}

bool sendLine(std::string_view kind, std::string_view text) {
    std::string line(kind);
    if (!text.empty()) {
        line += ' ';
        // Copying no more than the cap bounds the work on a huge text; with the kind in front it
        // is still over the cap, so cappedLine marks it as cut.
        for (char c : text.substr(0, protocol::kMaxLineBytes))
            line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    line = cappedLine(line);
    line += '\n';
    return sendAll(kChannelFd, line);
}

std::string leftOutLine(std::uint64_t count) {
    return std::to_string(count) + " diagnostic lines of the movie left out";
}

// Qt's lines may come from any of the host's threads: one line at a time on the channel.
std::mutex& channelLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool MovieHostChannel::answer(std::string_view line, int fd) {
    // sendLine takes no lock itself: the mutex is not recursive, so its callers here hold it.
    const std::lock_guard<std::mutex> hold(channelLock());
    // The count of a flood that has ended is told before the answer.
    if (const auto leftOut = traceCap().leftOutBy(LineRateCap::Clock::now());
        leftOut > 0 && !sendLine(protocol::kTrace, leftOutLine(leftOut)))
        return false;
    if (fd >= 0)
        return sendWithDescriptor(kChannelFd, line, fd);
    std::string text(line);
    text += '\n';
    return sendAll(kChannelFd, text);
}

bool MovieHostChannel::send(std::string_view kind, std::string_view text) {
    const std::lock_guard<std::mutex> hold(channelLock());
    if (kind != protocol::kTrace)
        return sendLine(kind, text);
    std::uint64_t leftOut = 0;
    const bool allowed = traceCap().allow(LineRateCap::Clock::now(), leftOut);
    if (leftOut > 0 && !sendLine(kind, leftOutLine(leftOut)))
        return false;
    // A line held back by the cap counts as success, since false means that the channel is gone.
    return !allowed || sendLine(kind, text);
}

}  // namespace miraty::platform::qt
