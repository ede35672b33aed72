/*
 * Keeps a picture in a memory file that two processes can map, and passes descriptors over a
 * socket beside a line of text. One side creates the frame and the other adopts its descriptor
 * with the same size, after which both see the same pixels without copying. Each SharedFrame owns
 * its descriptor and mapping, and its image is only a view of that mapping. Nothing here
 * synchronises drawing with reading, so the callers' messages have to order them.
 */
#include "platform/qt/movie_host/shared_frame.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

namespace miraty::platform::qt {

namespace {

constexpr int kBytesPerPixel = 4;
// The size is fixed but writing stays allowed, since both sides map the memory for reading and
// writing.
constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
constexpr std::size_t kMaxMessage = 4096;

std::optional<std::size_t> bytesFor(QSize size) {
    if (size.isEmpty() || size.width() > SharedFrame::kMaxSide ||
        size.height() > SharedFrame::kMaxSide)
        return std::nullopt;
    // Widening each side before multiplying keeps the product out of int arithmetic. A 100 x 50
    // picture takes 20000 bytes, in rows of 400.
    return std::size_t(size.width()) * std::size_t(size.height()) * kBytesPerPixel;
}

void* mapShared(int fd, std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

SharedFrame::SharedFrame(int fd, void* memory, std::size_t bytes, QSize size)
    : fd_(fd),
      memory_(memory),
      bytes_(bytes),
      image_(static_cast<uchar*>(memory), size.width(), size.height(),
             size.width() * kBytesPerPixel, QImage::Format_ARGB32_Premultiplied) {}

std::optional<SharedFrame> SharedFrame::create(QSize size) {
    const auto bytes = bytesFor(size);
    if (!bytes)
        return std::nullopt;
    const int fd = ::memfd_create("movie-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return std::nullopt;
    void* memory = nullptr;
    // The size is set before the seals, as F_SEAL_GROW would refuse it afterwards. Mapping comes
    // last, so on any failure there is only the descriptor to close.
    if (::ftruncate(fd, static_cast<off_t>(*bytes)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, kSizeSeals) != 0 || !(memory = mapShared(fd, *bytes))) {
        ::close(fd);
        return std::nullopt;
    }
    SharedFrame frame(fd, memory, *bytes, size);
    frame.image_.fill(Qt::transparent);
    return frame;
}

// Takes over fd whatever the outcome: it is closed on failure and otherwise belongs to the frame.
std::optional<SharedFrame> SharedFrame::adopt(int fd, QSize size) {
    const auto bytes = bytesFor(size);
    struct stat st {};
    const int seals = fd >= 0 ? ::fcntl(fd, F_GET_SEALS) : -1;
    void* memory = nullptr;
    // Without the shrink seal the other side could cut the file short, and touching a mapped page
    // past its end raises SIGBUS. A file larger than the picture needs is accepted, and only the
    // needed bytes are mapped.
    if (!bytes || seals < 0 || (seals & F_SEAL_SHRINK) == 0 || ::fstat(fd, &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(*bytes) ||
        !(memory = mapShared(fd, *bytes))) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    return SharedFrame(fd, memory, *bytes, size);
}

// The source is left with no descriptor, mapping or image, so its destructor releases nothing.
SharedFrame::SharedFrame(SharedFrame&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(std::exchange(other.memory_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      image_(std::exchange(other.image_, QImage())) {}

SharedFrame& SharedFrame::operator=(SharedFrame&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        memory_ = std::exchange(other.memory_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        image_ = std::exchange(other.image_, QImage());
    }
    return *this;
}

SharedFrame::~SharedFrame() {
    release();
}

void SharedFrame::release() {
    // The image points into the mapping without owning it, so it is dropped before the memory is
    // unmapped.
    image_ = QImage();
    if (memory_)
        ::munmap(memory_, bytes_);
    if (fd_ >= 0)
        ::close(fd_);
    memory_ = nullptr;
    fd_ = -1;
}

// Sends the line, with a newline added, and the descriptor in one message. The receiver gets a
// duplicate, so the caller still owns fd, which must be open or the send fails. A partly sent line
// also counts as failure.
bool sendWithDescriptor(int socket, std::string_view line, int fd) {
    std::string text(line);
    text += '\n';
    iovec part{text.data(), text.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process.
    const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(text.size());
}

// Takes what one recvmsg yields; nullopt means the peer closed, the call failed, or nothing was
// waiting on a non-blocking socket. A descriptor in the result is the caller's to close.
std::optional<ReceivedMessage> receiveWithDescriptor(int socket, bool oneLine) {
    std::string text(kMaxMessage, '\0');
    iovec part{text.data(), text.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // Close-on-exec is set as the descriptors arrive, leaving no moment in which a program started
    // from another thread could inherit them.
    const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0)
        return std::nullopt;
    ReceivedMessage received;
    // Every descriptor that came is taken: the first is the message's, any more are closed.
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the header, so that part comes off first: 8 bytes of data make two
        // descriptors.
        const std::size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
            if (received.fd < 0)
                received.fd = fd;
            else
                ::close(fd);
        }
    }
    // Descriptors cut off for want of room are gone already; the message then is not trusted.
    if ((message.msg_flags & MSG_CTRUNC) != 0 && received.fd >= 0) {
        ::close(received.fd);
        received.fd = -1;
    }
    text.resize(static_cast<std::size_t>(got));
    // Removes the one newline that sendWithDescriptor adds; without oneLine the text stays as
    // received.
    if (oneLine && !text.empty() && text.back() == '\n')
        text.pop_back();
    received.text = std::move(text);
    return received;
}

}  // namespace miraty::platform::qt
