/*
 * Plays a movie in a child process and shows its pictures in this process's window, so that the
 * CPU time of the child can be read apart. start() forks and executes the program at `self`, whose
 * child side is the loop in hostSide(). From then on the two talk in lockstep over a socket pair:
 * the window sends one word, the child acts and sends one reply. New picture memory travels as a
 * descriptor ahead of the reply, and answer() takes it on along the way. updatePaintNode() then
 * turns the newest picture into a texture.
 */
#include "hosted.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/process_clock.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/qt/movie_host_bridge.h"
#include "platform/qt/movie_item.h"
#include "platform/qt/movie_scene.h"
#include "platform/qt/movie_session.h"
#include "platform/qt/movie_watchdog.h"
#include "platform/qt/picture_node.h"

namespace miraty::bench {

using platform::qt::receiveWithDescriptor;
using platform::qt::sendWithDescriptor;
using platform::qt::SharedFrame;

namespace {

constexpr int kHostFd = 3;
constexpr const char* kMovie = "olum/f2/o_f2_a1.mmv";

// Each send is one message on the SOCK_SEQPACKET socket, so no terminator is needed. MSG_NOSIGNAL
// turns a dead peer into a false result instead of a fatal SIGPIPE.
bool sendLine(int socket, const std::string& line) {
    return ::send(socket, line.data(), line.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(line.size());
}

}  // namespace

HostedMovie::HostedMovie(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

HostedMovie::~HostedMovie() {
    if (socket_ >= 0)
        ::close(socket_);
    // pid_ is -1 when no child was forked, and kill(-1) would signal every process this user may
    // signal. Waiting after the kill reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool HostedMovie::start(const std::string& self, const std::string& renderer, int width,
                        int height) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Made before the fork, since the child of a threaded process should call nothing that may
    // allocate before exec.
    const std::string w = std::to_string(width), h = std::to_string(height);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pair[1], kHostFd);  // without close-on-exec
        ::execl(self.c_str(), self.c_str(), "--host-side", renderer.c_str(), w.c_str(), h.c_str(),
                nullptr);
        ::_exit(127);
    }
    ::close(pair[1]);
    socket_ = pair[0];
    setSize(QSizeF(width, height));
    return pid_ > 0 && answer() == std::optional<std::string>("ready");
}

// The child's next message; a picture's memory that comes with one is taken on.
std::optional<std::string> HostedMovie::answer() {
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1)
        return std::nullopt;
    auto message = receiveWithDescriptor(socket_);
    if (!message)
        return std::nullopt;
    // A descriptor comes with new picture memory and is this side's to handle: it goes to adopt()
    // or is closed. The reply proper follows, so "frame 1280 720" and then "drawn" return "drawn".
    if (message->fd >= 0) {
        int w = 0, h = 0;
        if (std::sscanf(message->text.c_str(), "frame %d %d", &w, &h) == 2) {
            if (frame_)
                retired_ = std::move(frame_);
            frame_ = SharedFrame::adopt(message->fd, QSize(w, h));
        } else
            ::close(message->fd);
        return answer();
    }
    return message->text;
}

void HostedMovie::displayUpdate() {
    if (!sendLine(socket_, "tick"))
        return;
    if (answer() == std::optional<std::string>("drawn")) {
        changed_ = true;
        update();
    }
}

// The reply is read and dropped; left in the socket, it would be taken for the answer to the next
// request.
void HostedMovie::markCpu() {
    sendLine(socket_, "mark");
    answer();
}

double HostedMovie::childCpuSeconds() {
    sendLine(socket_, "cpu");
    const auto line = answer();
    return line ? std::atof(line->c_str()) : 0;
}

bool HostedMovie::nextMovie() {
    sendLine(socket_, "next");
    if (answer() != std::optional<std::string>("drawn"))
        return false;
    changed_ = true;
    update();
    return true;
}

QSGNode* HostedMovie::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // With no old node the work goes on even when nothing changed, so a node that could not be
    // made before is tried again.
    if (!changed_ && old)
        return old;
    delete old;
    retired_.reset();
    changed_ = false;
    if (!frame_)
        return nullptr;
    // A texture made from the shared picture on each new picture.
    QSGTexture* texture =
        window()->createTextureFromImage(frame_->image(), QQuickWindow::TextureHasAlphaChannel);
    if (!texture)
        return nullptr;
    auto* node = new platform::qt::PictureNode(window(), texture);
    node->setRect(QRectF(QPointF(), QSizeF(frame_->size())), true);
    return node;
}

int hostSide(int width, int height) {
    using namespace platform;
    const auto bytes = Files::read(std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/" + kMovie);
    if (!bytes)
        return 1;
    auto link = std::make_shared<qt::MovieHostLink>();
    std::optional<SharedFrame> frame;
    bool newMemory = false;
    int root = 1;
    std::unique_ptr<qt::MovieSession> session;
    qt::MovieItem* movie = nullptr;
    double scale = 1;
    const auto open = [&] {
        session = std::make_unique<qt::MovieSession>(
            *bytes, QStringLiteral("/movie/%1").arg(root++),
            qt::MovieSessionLinks{link, nullptr, std::make_shared<qt::MovieWatchdog>()});
        session->start([](bool) {});
        QCoreApplication::processEvents();
        movie = session->movie();
        if (!movie)
            return false;
        session->scene()->drawInto([&](QSize pixels) -> QImage* {
            frame = SharedFrame::create(pixels);
            newMemory = true;
            return frame ? &frame->image() : nullptr;
        });
        // The largest scale that fits both ways: a 640 x 480 movie in 1280 x 720 gives min(2, 1.5)
        // = 1.5. The floor of 1 keeps a zero size from dividing.
        scale = std::min(width / std::max(movie->width(), 1.0),
                         height / std::max(movie->height(), 1.0));
        session->run([&] { movie->begin(); });
        return true;
    };
    // Draws when the scene changed; what to answer.
    const auto draw = [&]() -> std::string {
        QCoreApplication::processEvents();
        if (!session->scene()->dirty())
            return "same";
        session->scene()->render(scale);
        // New memory is announced once, before "drawn", because answer() returns the first message
        // that has no descriptor. Later pictures in the same memory need only the reply.
        if (newMemory && frame) {
            newMemory = false;
            const std::string line = "frame " + std::to_string(frame->size().width()) + " " +
                                     std::to_string(frame->size().height());
            if (!sendWithDescriptor(kHostFd, line, frame->fd()))
                return "";
        }
        return "drawn";
    };
    if (!open())
        return 1;
    sendLine(kHostFd, "ready");
    double mark = cpuSeconds();
    for (;;) {
        auto message = receiveWithDescriptor(kHostFd);
        if (!message)
            return 0;
        std::string reply;
        if (message->text == "tick") {
            session->run([&] {
                // Wraps to the first frame before advancing, so the movie keeps playing however
                // long the measure lasts.
                if (movie->currentFrame() >= movie->totalFrames())
                    movie->gotoAndPlay(1);
                movie->displayUpdate(kDisplayRate);
            });
            reply = draw();
        } else if (message->text == "mark") {
            mark = cpuSeconds();
            reply = "marked";
        } else if (message->text == "cpu") {
            reply = std::to_string(cpuSeconds() - mark);
        } else if (message->text == "next") {
            session.reset();
            reply = open() ? draw() : "failed";
        }
        // An unknown request or a failed descriptor send leaves the reply empty, which ends the
        // child.
        if (reply.empty() || !sendLine(kHostFd, reply))
            return 0;
    }
}

}  // namespace miraty::bench
