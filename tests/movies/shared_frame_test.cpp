// Pictures shared between a movie host and the app, against a real child process: what the host
// draws is what the app sees, without a copy; memory the host could still shrink, memory smaller
// than the picture it names, and what is not shared memory at all are refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/movie_host/shared_frame.h"
#include "platform/qt/movies/movie_scene.h"
#include "support/stage_driver.h"

namespace miraty {
namespace {

using platform::qt::MovieScene;
using platform::qt::receiveWithDescriptor;
using platform::qt::sendWithDescriptor;
using platform::qt::SharedFrame;

const QSize kSize(320, 180);

// Runs hostSide in a child process with one end of a message socket; the other end is returned
// (and the child's pid) to the caller.
struct Child {
    pid_t pid = -1;
    int socket = -1;
    int wait() {
        ::close(socket);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

Child startHost(const std::function<int(int)>& hostSide) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        const int code = hostSide(pair[1]);
        // Waits until the app has looked, so the memory is read while its maker still lives.
        char done = 0;
        const ssize_t ignored = ::read(pair[1], &done, 1);
        (void)ignored;
        ::_exit(code);
    }
    ::close(pair[1]);
    return {pid, pair[0]};
}

void release(Child& child) {
    const char done = 1;
    const ssize_t ignored = ::write(child.socket, &done, 1);
    (void)ignored;
}

TEST(SharedFrameTest, WhatTheHostDrawsTheAppSees) {
    Child host = startHost([](int socket) {
        auto frame = SharedFrame::create(kSize);
        if (!frame)
            return 1;
        frame->image().fill(QColor(10, 200, 30));
        frame->image().setPixel(5, 7, qRgba(250, 0, 0, 255));
        return sendWithDescriptor(socket, "frame 320 180", frame->fd()) ? 0 : 2;
    });
    ASSERT_GT(host.pid, 0);
    auto message = receiveWithDescriptor(host.socket);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text, "frame 320 180");
    auto frame = SharedFrame::adopt(message->fd, kSize);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image().pixel(0, 0), qRgba(10, 200, 30, 255));
    EXPECT_EQ(frame->image().pixel(5, 7), qRgba(250, 0, 0, 255));
    EXPECT_EQ(frame->image().pixel(319, 179), qRgba(10, 200, 30, 255));
    release(host);
    EXPECT_EQ(host.wait(), 0);
    // The mapping outlives its maker: the app's picture stays readable.
    EXPECT_EQ(frame->image().pixel(5, 7), qRgba(250, 0, 0, 255));
}

TEST(SharedFrameTest, LaterDrawingShowsWithoutAnotherMessage) {
    auto host = SharedFrame::create(kSize);
    ASSERT_TRUE(host);
    auto app = SharedFrame::adopt(::fcntl(host->fd(), F_DUPFD_CLOEXEC, 0), kSize);
    ASSERT_TRUE(app);
    host->image().fill(QColor(1, 2, 3));
    EXPECT_EQ(app->image().pixel(100, 100), qRgba(1, 2, 3, 255));
    EXPECT_NE(app->image().constBits(), host->image().constBits()) << "two mappings, one memory";
}

// Memory a host could make fault under the app's reads is never mapped.
TEST(SharedFrameTest, UntrustedMemoryIsRefused) {
    struct Case {
        const char* what;
        std::function<int()> make;  // a descriptor a hostile host might send
        QSize named;
    };
    const auto memfd = [](std::size_t bytes, int seals) {
        const int fd = ::memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0)
            return -1;
        if (seals)
            ::fcntl(fd, F_ADD_SEALS, seals);
        return fd;
    };
    const std::size_t whole = std::size_t(kSize.width()) * kSize.height() * 4;
    const std::vector<Case> cases = {
        {"not sealed: it could shrink", [&] { return memfd(whole, 0); }, kSize},
        {"sealed against growing only", [&] { return memfd(whole, F_SEAL_GROW); }, kSize},
        {"smaller than the picture it names",
         [&] { return memfd(whole - 4, F_SEAL_SHRINK | F_SEAL_GROW); }, kSize},
        {"a pipe, not memory",
         [] {
             int p[2];
             if (::pipe2(p, O_CLOEXEC) != 0)
                 return -1;
             ::close(p[1]);
             return p[0];
         },
         kSize},
        {"no descriptor", [] { return -1; }, kSize},
        {"an empty picture", [&] { return memfd(whole, F_SEAL_SHRINK); }, QSize(0, 180)},
        {"a picture past the largest side", [&] { return memfd(whole, F_SEAL_SHRINK); },
         QSize(SharedFrame::kMaxSide + 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = c.make();
        EXPECT_FALSE(SharedFrame::adopt(fd, c.named));
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the refused descriptor is closed";
        }
    }
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// A host that sends more descriptors than one gets one taken and the rest closed, never leaked.
TEST(SharedFrameTest, ExtraDescriptorsAreClosed) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    auto a = SharedFrame::create(kSize);
    auto b = SharedFrame::create(kSize);
    ASSERT_TRUE(a && b);
    std::string text = "frame\n";
    iovec part{text.data(), text.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int fds[2] = {a->fd(), b->fd()};
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    ASSERT_GT(::sendmsg(pair[0], &message, 0), 0);
    const auto before = openDescriptors();
    auto received = receiveWithDescriptor(pair[1]);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->text, "frame");
    ASSERT_GE(received->fd, 0);
    EXPECT_EQ(openDescriptors(), before + 1) << "only the received descriptor stays open";
    ::close(received->fd);
    ::close(pair[0]);
    ::close(pair[1]);
}

// A movie's scene drawn by the software scene graph goes straight into the shared memory: the
// picture it returns is that memory, and the other side's mapping shows each new frame.
TEST(SharedFrameTest, AMovieSceneDrawsStraightIntoSharedMemory) {
    test::ensureGuiApplication();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { width: 40; height: 30; color: '#ff0000' }",
                      QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
    std::optional<SharedFrame> host;
    std::optional<SharedFrame> app;
    {
        MovieScene scene;
        item->setParentItem(scene.root());
        scene.drawInto([&](QSize pixels) -> QImage* {
            host = SharedFrame::create(pixels);
            if (!host)
                return nullptr;
            app = SharedFrame::adopt(::fcntl(host->fd(), F_DUPFD_CLOEXEC, 0), pixels);
            return &host->image();
        });
        const QImage first = scene.render(2.0);
        ASSERT_TRUE(host && app);
        EXPECT_EQ(first.size(), QSize(80, 60));
        EXPECT_EQ(first.constBits(), host->image().constBits()) << "no copy of the picture";
        EXPECT_EQ(app->image().pixel(70, 50), qRgba(255, 0, 0, 255));

        item->setProperty("color", QColor(0, 0, 255));
        QCoreApplication::processEvents();
        scene.render(2.0);
        EXPECT_EQ(app->image().pixel(70, 50), qRgba(0, 0, 255, 255));

        // A giver whose memory does not fit the picture gets nothing drawn into it.
        scene.drawInto([](QSize) -> QImage* {
            static QImage wrong(QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
            return &wrong;
        });
        EXPECT_TRUE(scene.render(2.0).isNull());
        item->setParentItem(nullptr);
    }
}

}  // namespace
}  // namespace miraty
