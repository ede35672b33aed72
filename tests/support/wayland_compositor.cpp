/*
 * Runs throwaway display servers as child processes and builds the command lines that place a test
 * program in their session. Start-up is judged by polling: Xvfb counts as up once its display
 * number appears in its log, weston once its socket exists and the process still runs. Failures
 * throw nothing here; they leave the ready state false. With the X11 backend weston is itself a
 * client of Xvfb, so pointer input sent to the X server by xdotool passes through weston to its
 * clients. An empty xDisplay_ marks the headless case, in which pictures and clicks are refused.
 */
#include "support/wayland_compositor.h"

#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "support/test_servers.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program's full path on $PATH, or "".
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The first folder that holds an executable of this name wins, as in a shell. Empty entries,
    // as in "/bin::/usr/bin", are skipped rather than read as the current folder.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as "", so a log that does not exist yet looks the same as
    // an empty one to the polling code.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits up to timeout for pred(), checking every 20 ms.
template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds timeout) {
    // The deadline is looked at only after pred() has failed, so pred() runs at least once and a
    // late success still counts. A slow pred() is not interrupted and can stretch the wait beyond
    // timeout.
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool hasQtWaylandPlatform() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty();
}

// argv run through env in a session with no desktop named and without the other display
// server's variable (otherDisplay), with the display's settings and then env set.
std::vector<std::string> sessionCommand(const char* otherDisplay,
                                        const std::vector<std::string>& settings,
                                        const std::vector<std::pair<std::string, std::string>>& env,
                                        const std::vector<std::string>& argv) {
    // The order matters to env: its -u options come first, then the NAME=value settings, then the
    // program. The first word that is neither is taken as the program to run.
    std::vector<std::string> command = {"/usr/bin/env"};
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", otherDisplay}) {
        command.push_back("-u");
        command.push_back(name);
    }
    command.insert(command.end(), settings.begin(), settings.end());
    // These follow the display's settings, and env lets the later assignment win, so a test can
    // override QT_QPA_PLATFORM, for example.
    for (const auto& [name, value] : env)
        command.push_back(name + "=" + value);
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The programs of the list not on $PATH, separated by commas.
std::string absentPrograms(const std::vector<std::string>& programs) {
    std::string absent;
    for (const std::string& program : programs)
        if (onPath(program).empty())
            absent += (absent.empty() ? "" : ", ") + program;
    return absent;
}

}  // namespace

VirtualXServer::VirtualXServer(int width, int height, const std::string& logPath) {
    // Xvfb picks a free display and writes its number to its output.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{onPath("Xvfb"), "-displayfd", "1", "-nolisten", "tcp", "-screen",
                                 "0", std::to_string(width) + "x" + std::to_string(height) + "x24"},
        logPath);
    // The wait ends on the number, on the server's exit or after 10 seconds. In the last two cases
    // display_ stays empty, which is what ready() reports as failure.
    waitFor(
        [&] {
            std::istringstream lines(readFile(logPath));
            for (std::string line; std::getline(lines, line);) {
                // The log may hold messages too, so only a line made up wholly of digits is taken:
                // "99" becomes ":99".
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                    display_ = ":" + line;
                    return true;
                }
            }
            return !server_->running();
        },
        std::chrono::seconds(10));
}

std::string VirtualXServer::missing() {
    return absentPrograms({"Xvfb", "xdotool"});
}

std::vector<std::string> VirtualXServer::clientCommand(const std::vector<std::string>& argv,
                                                       const Environment& env) const {
    // WAYLAND_DISPLAY is removed so that the client cannot reach a Wayland session the tests
    // themselves were started in.
    return sessionCommand("WAYLAND_DISPLAY",
                          {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "LIBGL_ALWAYS_SOFTWARE=1"},
                          env, argv);
}

std::string WaylandCompositor::missing(Backend backend) {
    std::string absent = absentPrograms({"weston", "weston-screenshooter"});
    if (backend == Backend::X11) {
        const std::string x = VirtualXServer::missing();
        if (!x.empty())
            absent += (absent.empty() ? "" : ", ") + x;
    }
    if (!hasQtWaylandPlatform())
        absent += std::string(absent.empty() ? "" : ", ") + "Qt's Wayland platform (qt6-wayland)";
    return absent;
}

WaylandCompositor::WaylandCompositor(Options options) : options_(options) {
    dir_ = makeTemporaryDir("miraty-weston");  // mode 0700, as weston wants its runtime folder
    // Without its X server weston is not started: weston_ stays null and ready_ stays false.
    if (options_.backend == Backend::X11 && !startXServer())
        return;
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "WAYLAND_DISPLAY",
                                     "XDG_RUNTIME_DIR=" + dir_, "LIBGL_ALWAYS_SOFTWARE=1"};
    // This has to be added before weston's path, since env would hand anything after the program
    // name to weston as an argument.
    if (!xDisplay_.empty())
        argv.push_back("DISPLAY=" + xDisplay_);
    argv.push_back(onPath("weston"));
    argv.push_back(options_.backend == Backend::X11 ? "--backend=x11-backend.so"
                                                    : "--backend=headless-backend.so");
    // The openGl option counts for the headless backend only; on X11 weston draws with pixman
    // whatever it says.
    if (options_.backend == Backend::X11 || !options_.openGl)
        argv.push_back("--use-pixman");
    else
        argv.push_back("--use-gl");
    // --debug lets any client take a picture of the output.
    for (const std::string& a :
         {"--width=" + std::to_string(options_.width),
          "--height=" + std::to_string(options_.height), "--socket=" + socket_,
          std::string("--idle-time=0"), std::string("--debug")})
        argv.push_back(a);
    weston_ = std::make_unique<ChildProcess>(argv, dir_ + "/weston.log");
    ready_ = waitForSocket();
}

WaylandCompositor::~WaylandCompositor() {
    // Weston goes before the X server it is a client of, and the folder goes last because it holds
    // the socket and the logs. The error code keeps a failed removal from throwing out of the
    // destructor.
    weston_.reset();
    xServer_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

bool WaylandCompositor::startXServer() {
    xServer_ =
        std::make_unique<VirtualXServer>(options_.width, options_.height, dir_ + "/xvfb.log");
    xDisplay_ = xServer_->display();
    return xServer_->ready();
}

bool WaylandCompositor::waitForSocket() {
    const fs::path socket = fs::path(dir_) / socket_;
    return waitFor(
               [&] {
                   // Weston's exit also ends the wait, so a failed start need not use up the 10
                   // seconds. The running() check after the wait then turns that case into false,
                   // even if the socket file was left behind.
                   std::error_code ec;
                   return fs::exists(socket, ec) || !weston_->running();
               },
               std::chrono::seconds(10)) &&
           weston_->running();
}

std::string WaylandCompositor::log() const {
    return readFile(dir_ + "/weston.log");
}

std::vector<std::string> WaylandCompositor::clientCommand(const std::vector<std::string>& argv,
                                                          const Environment& env) const {
    return sessionCommand("DISPLAY",
                          {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + socket_,
                           "QT_QPA_PLATFORM=wayland", "LIBGL_ALWAYS_SOFTWARE=1"},
                          env, argv);
}

QImage WaylandCompositor::screenshot() {
    if (xDisplay_.empty())
        return {};
    // weston-screenshooter writes its picture into the folder it runs in, once the output is
    // drawn next: a pointer movement to the corner draws it.
    const fs::path shots = fs::path(dir_) / "screenshots";
    // The folder is emptied first, so a picture from an earlier call cannot be taken for the new
    // one.
    std::error_code ec;
    fs::remove_all(shots, ec);
    fs::create_directories(shots, ec);
    std::vector<std::string> command =
        clientCommand({onPath("timeout"), "20", onPath("weston-screenshooter")});
    // This goes right behind "/usr/bin/env", among its options: -C makes env change into the
    // folder before it starts the screenshooter. Further back, env would no longer read it as an
    // option.
    command.insert(command.begin() + 1, {"-C", shots.string()});
    ChildProcess shooter(command, dir_ + "/screenshooter.log");
    std::optional<fs::path> picture;
    waitFor(
        [&] {
            // Repeated in each round, because a movement made before the screenshooter asked for
            // its picture does not help it. The step to (1, 1) makes sure that going to (0, 0) is
            // a real movement.
            runTool({"/usr/bin/env", "DISPLAY=" + xDisplay_, onPath("xdotool"), "mousemove", "1",
                     "1", "sleep", "0.05", "mousemove", "0", "0"});
            for (const auto& entry : fs::directory_iterator(shots, ec))
                if (entry.path().extension() == ".png")
                    picture = entry.path();
            // A file alone is not enough, as it may still be being written; the screenshooter's
            // exit shows that it is complete.
            return picture && !shooter.running();
        },
        std::chrono::seconds(20));
    return picture ? QImage(QString::fromStdString(picture->string())) : QImage();
}

bool WaylandCompositor::click(QPoint at) {
    if (xDisplay_.empty())
        return false;
    // Weston's X11 backend moves its pointer by the X pointer's movements, from where its own
    // pointer happens to be: a move to the corner first brings both to the same place.
    const ToolRun run =
        runTool({"/usr/bin/env", "DISPLAY=" + xDisplay_, onPath("xdotool"), "mousemove", "0", "0",
                 "sleep", "0.1", "mousemove", std::to_string(at.x()), std::to_string(at.y()),
                 "sleep", "0.2", "mousedown", "1", "sleep", "0.1", "mouseup", "1"});
    // Success means that xdotool carried out its steps, not that a client has already handled the
    // click.
    return run.exitCode == 0;
}

}  // namespace miraty::test
