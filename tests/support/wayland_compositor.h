#pragma once
// Display servers for tests. A real Wayland compositor: weston with one output of a given size, on
// a socket in a runtime folder of its own (mode 0700, as weston asks, also when the tests run as
// root). On the headless backend it has no input devices; on the X11 backend it runs inside a
// virtual X server (Xvfb) of its own, and a click sent there through XTEST reaches the compositor's
// clients as a mouse's does.
//
//   WaylandCompositor weston({.width = 1080, .height = 2340});
//   ChildProcess app(weston.clientCommand({appPath}, {{"MIRATY_STORAGE_DIR", dir}}), log);
//   weston.click({991, 298});   // the X11 backend only
// And a bare X server (Xvfb without a window manager) whose clients run on Qt's X11 platform.
#include <QImage>
#include <QPoint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "processes.h"

namespace miraty::test {

// A virtual X server (Xvfb) of its own, with one screen of a given size and no window manager:
// what a bare X display is. The X11 backend of the compositor below runs inside one.
class VirtualXServer {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // The server's output goes to logPath.
    VirtualXServer(int width, int height, const std::string& logPath);
    // What is not installed ("" when everything is): Xvfb, xdotool.
    static std::string missing();

    // The server takes clients on display() (":N").
    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // argv that runs a program as a client of this server in a session with no desktop named:
    // Qt's X11 platform, this display, the desktop and Wayland variables removed; plus env.
    std::vector<std::string> clientCommand(const std::vector<std::string>& argv,
                                           const Environment& env = {}) const;

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

class WaylandCompositor {
  public:
    enum class Backend { Headless, X11 };
    struct Options {
        int width = 2340;
        int height = 1080;
        Backend backend = Backend::Headless;
        // Headless: the compositor draws with OpenGL (Mesa's software rasteriser), so that its
        // clients can draw with OpenGL too; else with pixman, and its clients in software.
        bool openGl = false;
    };
    using Environment = std::vector<std::pair<std::string, std::string>>;

    explicit WaylandCompositor(Options options);
    ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    // What is not installed for this backend ("" when everything is): weston, its backend,
    // Qt's Wayland platform, and for X11 Xvfb and xdotool.
    static std::string missing(Backend backend);

    // The compositor listens on its socket.
    bool ready() const { return ready_; }
    // The compositor's own diagnostic output so far.
    std::string log() const;

    // argv that runs a program as a client of this compositor in a session with no desktop
    // named: Qt's Wayland platform, this socket, the desktop variables removed; plus env.
    std::vector<std::string> clientCommand(const std::vector<std::string>& argv,
                                           const Environment& env = {}) const;

    // X11 backend: a picture of the whole output as the compositor shows it (the pointer in its
    // top-left corner); null when none can be taken. The headless backend draws its output only
    // when a client draws, and a picture waits for the next drawing.
    QImage screenshot();

    // X11 backend: a left click at a point of the output, through the virtual X server's
    // pointer. False when it could not be sent.
    bool click(QPoint at);

  private:
    bool startXServer();
    bool waitForSocket();

    Options options_;
    std::string dir_;  // runtime folder, logs, screenshots
    std::string socket_ = "wayland-miraty";
    std::string xDisplay_;  // ":N" of the virtual X server (X11 backend)
    std::unique_ptr<VirtualXServer> xServer_;
    std::unique_ptr<ChildProcess> weston_;
    bool ready_ = false;
};

}  // namespace miraty::test
