// The app on a phone or tablet session: the real program on a real Wayland compositor (weston),
// full screen without a desktop, turned a quarter turn on a portrait output with the pointer
// turned with it, and in a window on a desktop.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTransform>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "support/processes.h"
#include "support/test_servers.h"
#include "support/wayland_compositor.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;
using Backend = WaylandCompositor::Backend;
using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The installed app's own data, copied so that a test can give it deployment settings.
std::string installCopy(const std::string& root, const std::string& settings) {
    const fs::path copy = fs::path(root) / "install";
    fs::copy(fs::path(MIRATY_APP).parent_path().parent_path() / "share/miraty", copy,
             fs::copy_options::recursive);
    std::ofstream(copy / "deploy/miraty.conf") << settings;
    return copy.string();
}

// The app run on a compositor, with its storage, pictures and log in a folder of its own. It
// shows no network features: the build's install directory has no deployment settings.
class AppRun {
  public:
    using Environment = WaylandCompositor::Environment;
    AppRun(WaylandCompositor& weston, std::vector<std::string> arguments = {}, Environment env = {})
        : AppRun(
              [&weston](const auto& argv, const auto& e) { return weston.clientCommand(argv, e); },
              std::move(arguments), std::move(env)) {}
    AppRun(VirtualXServer& x, std::vector<std::string> arguments = {}, Environment env = {})
        : AppRun([&x](const auto& argv, const auto& e) { return x.clientCommand(argv, e); },
                 std::move(arguments), std::move(env)) {}
    // launch: the command that runs argv with env as a client of the display server.
    AppRun(const std::function<std::vector<std::string>(const std::vector<std::string>&,
                                                        const Environment&)>& launch,
           std::vector<std::string> arguments, Environment env)
        : dir_(makeTemporaryDir("miraty-device")) {
        env.emplace_back("MIRATY_STORAGE_DIR", dir_ + "/storage");
        // The Wayland and X client libraries and Qt's platform plugins leave memory behind at
        // exit; the app's own leaks are the other tests' to find. And libxkbcommon's X11 keymap
        // reader gives strndup names that end at their length rather than at a NUL, which the
        // strict string checks take for an overflow.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        env.emplace_back("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                             ":detect_leaks=0:strict_string_checks=0");
        env.emplace_back("MIRATY_SCREENSHOT_DIR", dir_ + "/shots");
        arguments.insert(arguments.begin(), MIRATY_APP);
        app_ = std::make_unique<ChildProcess>(launch(arguments, env), dir_ + "/app.log");
    }
    ~AppRun() {
        app_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const std::string& dir() const { return dir_; }
    ChildProcess& process() { return *app_; }
    std::string log() const { return readFile(dir_ + "/app.log"); }

    // The picture the app wrote of its main menu, once it shows it (within a minute).
    std::optional<QImage> mainMenu() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end && app_->running()) {
            // The picture's diagnostic line comes once the picture is written.
            const std::string text = log();
            const std::size_t at = text.find("-maina.png");
            if (at != std::string::npos) {
                const std::size_t start = text.rfind(' ', at) + 1;
                return QImage(QString::fromStdString(text.substr(start, at + 10 - start)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // Whether the app ends by itself within the time.
    bool endsWithin(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end && app_->running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !app_->running() && app_->endSignal() == 0;
    }

  private:
    std::string dir_;
    std::unique_ptr<ChildProcess> app_;
};

// Share of pixels whose colour differs by more than a little between two pictures of one size.
double differingShare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    std::int64_t differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])),
                                    std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col]))});
            differing += d > 40;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

#define SKIP_WITHOUT(backend)                                                            \
    if (const std::string absent = WaylandCompositor::missing(backend); !absent.empty()) \
    GTEST_SKIP() << "not installed: " << absent

struct SessionCase {
    const char* name;
    int width, height;                   // the compositor's output
    const char* desktop;                 // $XDG_CURRENT_DESKTOP, or nullptr for none
    std::vector<std::string> arguments;  // the app's command line
    const char* settings;                // deployment settings, or nullptr for none
    bool fullScreen;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(DeviceSession, TheAppReachesItsMainMenuFullScreenOrInAWindowAsTheSessionAsks) {
    SKIP_WITHOUT(Backend::Headless);
    const SessionCase& c = GetParam();
    WaylandCompositor weston({c.width, c.height, Backend::Headless});
    ASSERT_TRUE(weston.ready()) << weston.log();
    WaylandCompositor::Environment env;
    if (c.desktop)
        env.emplace_back("XDG_CURRENT_DESKTOP", c.desktop);
    const std::string root = makeTemporaryDir("miraty-device-install");
    if (c.settings)
        env.emplace_back("MIRATY_INSTALL_DIR", installCopy(root, c.settings));
    AppRun app(weston, c.arguments, env);

    const std::optional<QImage> menu = app.mainMenu();
    ASSERT_TRUE(menu && !menu->isNull()) << app.log();

    const QSize expected = c.fullScreen ? QSize(c.width, c.height) : QSize(1280, 720);
    EXPECT_EQ(menu->size(), expected);
    EXPECT_NE(app.log().find(c.fullScreen ? "screen: full screen on wayland"
                                          : "screen: window on wayland"),
              std::string::npos)
        << app.log();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, DeviceSession,
    ::testing::Values(
        SessionCase{"PhoneWithoutADesktop", 2340, 1080, nullptr, {}, nullptr, true},
        SessionCase{"PortraitPhoneWithoutADesktop", 1080, 2340, nullptr, {}, nullptr, true},
        SessionCase{
            "FullScreenFlagWithoutADesktop", 2340, 1080, nullptr, {"--full-screen"}, nullptr, true},
        SessionCase{"Desktop", 2340, 1080, "GNOME", {}, nullptr, false},
        SessionCase{
            "DesktopWithTheFullScreenFlag", 2340, 1080, "GNOME", {"--full-screen"}, nullptr, true},
        SessionCase{"PhoneShell", 2340, 1080, "Phosh:GNOME", {}, nullptr, true},
        SessionCase{
            "DeploymentAsksForAWindow", 2340, 1080, nullptr, {}, "screen = window\n", false},
        SessionCase{"WindowFlagOverTheDeployment",
                    2340,
                    1080,
                    nullptr,
                    {"--window"},
                    "screen = full\n",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Held upright, the phone shows the very picture it shows sideways, a quarter turn round: the
// pupil turns the phone anticlockwise and sees the main menu the right way up.
// A bare X server has no window manager to act on the full-screen state: the app sizes its
// window to the screen itself.
TEST(BareDisplay, TheFullScreenFlagFillsAnXServerWithoutAWindowManager) {
    if (const std::string absent = VirtualXServer::missing(); !absent.empty())
        GTEST_SKIP() << "not installed: " << absent;
    const std::string dir = makeTemporaryDir("miraty-bare-x");
    {
        VirtualXServer x(1600, 900, dir + "/xvfb.log");
        ASSERT_TRUE(x.ready()) << readFile(dir + "/xvfb.log");
        AppRun app(x, {"--full-screen"});
        const std::optional<QImage> menu = app.mainMenu();
        ASSERT_TRUE(menu && !menu->isNull()) << app.log();
        EXPECT_EQ(menu->size(), QSize(1600, 900)) << app.log();
        EXPECT_NE(app.log().find("screen: full screen on xcb"), std::string::npos) << app.log();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST(DeviceSessionPortrait, TheUprightScreenShowsTheSidewaysPictureTurnedAQuarterTurn) {
    SKIP_WITHOUT(Backend::Headless);
    std::optional<QImage> sideways, upright;
    {
        WaylandCompositor weston({2340, 1080, Backend::Headless});
        ASSERT_TRUE(weston.ready()) << weston.log();
        AppRun app(weston);
        sideways = app.mainMenu();
        ASSERT_TRUE(sideways) << app.log();
    }
    {
        WaylandCompositor weston({1080, 2340, Backend::Headless});
        ASSERT_TRUE(weston.ready()) << weston.log();
        AppRun app(weston);
        upright = app.mainMenu();
        ASSERT_TRUE(upright) << app.log();
    }
    ASSERT_EQ(upright->size(), QSize(1080, 2340));
    const QImage turnedBack = upright->transformed(QTransform().rotate(-90));
    ASSERT_EQ(turnedBack.size(), sideways->size());
    EXPECT_LT(differingShare(turnedBack, *sideways), 0.02);
    // Bars above and below the upright stage (1080 x 1920 at 1.5 times), not beside it.
    const QColor topBar(upright->pixel(540, 100)), stage(upright->pixel(540, 1170));
    const QColor bottomBar(upright->pixel(540, 2240));
    EXPECT_EQ(topBar, bottomBar);
    EXPECT_EQ(topBar, QColor(sideways->pixel(100, 540)));
}

// The turned stage on the OpenGL scene graph looks as it does on the software one.
TEST(DeviceSessionPortrait, TheTurnedStageLooksAlikeOnBothRenderers) {
    SKIP_WITHOUT(Backend::Headless);
    std::optional<QImage> pictures[2];
    for (const bool openGl : {false, true}) {
        SCOPED_TRACE(openGl ? "opengl" : "software");
        WaylandCompositor weston({1080, 2340, Backend::Headless, openGl});
        ASSERT_TRUE(weston.ready()) << weston.log();
        WaylandCompositor::Environment env = {{"QSG_INFO", "1"}};
        if (!openGl)
            env.emplace_back("QT_QUICK_BACKEND", "software");
        AppRun app(weston, {}, env);
        pictures[openGl] = app.mainMenu();
        ASSERT_TRUE(pictures[openGl]) << app.log();
        ASSERT_EQ(app.log().find("Using QRhi with backend OpenGL") != std::string::npos, openGl)
            << app.log();
    }
    ASSERT_EQ(pictures[1]->size(), QSize(1080, 2340));
    ASSERT_EQ(pictures[0]->size(), pictures[1]->size());
    EXPECT_LT(differingShare(*pictures[0], *pictures[1]), 0.01);
}

// Upright, the compositor's output is the app's turned picture, whole. A click where the turned
// exit button shows ends the app; one where the button would show unturned does not. The
// pointer goes through the compositor as a mouse's.
TEST(DeviceSessionPortrait, ATapOnTheUprightScreenLandsOnTheTurnedControl) {
    SKIP_WITHOUT(Backend::X11);
    WaylandCompositor weston({1080, 2340, Backend::X11});
    ASSERT_TRUE(weston.ready()) << weston.log();
    AppRun app(weston);
    const std::optional<QImage> menu = app.mainMenu();
    ASSERT_TRUE(menu) << app.log();
    // The compositor shows the app's turned picture over its whole output: no panel, no border.
    const QImage output = weston.screenshot();
    ASSERT_EQ(output.size(), QSize(1080, 2340)) << weston.log();
    EXPECT_LT(differingShare(output, *menu), 0.01);
    // The exit button's centre is at stage point 59,59. Turned at 1.5 times on 1080 x 2340 with
    // 210-pixel bars above and below, it shows at (1080 - 1.5 * 59, 210 + 1.5 * 59); unturned
    // (0.84375 times, 866.25-pixel bars) it would show at (0.84375 * 59, 866.25 + 0.84375 * 59).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the settling time
    ASSERT_TRUE(weston.click({50, 916}));
    EXPECT_FALSE(app.endsWithin(std::chrono::milliseconds(1500))) << app.log();
    ASSERT_TRUE(weston.click({991, 298}));
    EXPECT_TRUE(app.endsWithin(std::chrono::seconds(15))) << app.log();
    EXPECT_EQ(app.process().exitCode(), 0) << app.log();
}

}  // namespace
}  // namespace miraty::test
