#pragma once
// A movie's picture in memory the app and the movie host share: the host makes it (an anonymous
// memory file of the picture's size, sealed so that its size can no longer change), draws into
// it and passes its descriptor over the socket; the app maps it and shows it without a copy.
// The app maps only what it can trust: a sealed file at least as large as the picture it says,
// so a host that shrinks or swaps the memory under the app cannot make its reads fault.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace miraty::platform::qt {

class SharedFrame {
  public:
    // The largest side a shared picture may have, in pixels.
    static constexpr int kMaxSide = 8192;

    // Host side: a new transparent picture of that size; nullopt when it cannot be made.
    static std::optional<SharedFrame> create(QSize size);
    // App side: takes the descriptor (closed either way) and maps it as a picture of that size;
    // nullopt when the memory is not a sealed shared picture of at least that size.
    static std::optional<SharedFrame> adopt(int fd, QSize size);

    SharedFrame(SharedFrame&& other) noexcept;
    SharedFrame& operator=(SharedFrame&& other) noexcept;
    SharedFrame(const SharedFrame&) = delete;
    SharedFrame& operator=(const SharedFrame&) = delete;
    ~SharedFrame();

    // The picture over the shared memory (premultiplied ARGB, 4 bytes a pixel): drawing into it
    // draws into the shared memory; it must not outlive this frame.
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    QSize size() const { return image_.size(); }
    int fd() const { return fd_; }

  private:
    SharedFrame(int fd, void* memory, std::size_t bytes, QSize size);
    void release();

    int fd_ = -1;
    void* memory_ = nullptr;
    std::size_t bytes_ = 0;
    QImage image_;
};

// Pictures pass on a socket of their own that keeps messages apart (SOCK_SEQPACKET): one line,
// one descriptor. Sends one line with a descriptor attached; false when the other side is gone.
bool sendWithDescriptor(int socket, std::string_view line, int fd);

// One message from such a socket: its text and the descriptor that came with it (-1: none; the
// receiver owns it). nullopt once the other side is gone.
struct ReceivedMessage {
    std::string text;
    int fd = -1;
};
// On a stream socket a message is what one read gives: with oneLine false its text stays as it
// came (a piece of a line, or several), else one line's newline is taken off.
std::optional<ReceivedMessage> receiveWithDescriptor(int socket, bool oneLine = true);

}  // namespace miraty::platform::qt
