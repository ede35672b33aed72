// Full screen or a window: the session's answer, the deployment's and the command line's.
#include <gtest/gtest.h>

#include "platform/screen_mode.h"

namespace miraty::platform {
namespace {

// By default all three desktop names are empty, which stands for a session without a desktop. The
// names go by position, so a row that sets only the last must still give the first two.
SessionFacts session(std::string platform, std::vector<std::string> desktops = {"", "", ""}) {
    return SessionFacts{std::move(platform), std::move(desktops)};
}

// On Wayland the desktop names decide: none at all or a phone shell means a device, any other name
// a desktop. Bare displays and Android count as devices whatever is named, while X11, offscreen
// and an unnamed platform do not.
TEST(ScreenMode, DeviceSessionsAreWaylandWithoutADesktopOrWithAPhoneShell) {
    struct Row {
        const char* name;
        SessionFacts facts;
        bool device;
    };
    // One name may not be enough. KDE comes first for both Plasma rows, and only "plasma-mobile"
    // in the later names marks the phone. In "Phosh:GNOME" the list has to be split, and Phosh
    // outweighs the GNOME beside it.
    const std::vector<Row> rows = {
        {"wayland, no desktop named", session("wayland"), true},
        {"wayland with EGL, no desktop", session("wayland-egl"), true},
        {"wayland, variables set but empty", session("wayland", {"", "", ""}), true},
        {"GNOME on wayland", session("wayland", {"GNOME", "gnome", "gnome"}), false},
        {"KDE Plasma on wayland", session("wayland", {"KDE", "", "plasmawayland"}), false},
        {"only the session desktop named", session("wayland", {"", "weston", ""}), false},
        {"only a desktop session named", session("wayland", {"", "", "sway"}), false},
        {"Phosh, colon list", session("wayland", {"Phosh:GNOME", "phosh", "phosh"}), true},
        {"Plasma Mobile", session("wayland", {"KDE", "plasma-mobile", "plasma-mobile"}), true},
        {"Sxmo", session("wayland", {"", "", "sxmo"}), true},
        {"X11 without a desktop", session("xcb"), false},
        {"X11 with GNOME", session("xcb", {"GNOME", "", ""}), false},
        {"bare display eglfs", session("eglfs", {"GNOME", "", ""}), true},
        {"bare display linuxfb", session("linuxfb"), true},
        {"Android", session("android"), true},
        {"headless offscreen", session("offscreen"), false},
        {"platform unnamed", session(""), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(isDeviceSession(r.facts), r.device);
    }
}

TEST(ScreenMode, CommandLineThenDeploymentThenSessionDecide) {
    using M = ScreenMode;
    struct Row {
        M commandLine, deployment;
        bool deviceSession, fullScreen;
    };
    // Session means "no opinion" and passes the choice on. With Session and Window on a device,
    // the deployment decides for a window; with FullScreen and Window, the command line wins and
    // the deployment is not asked.
    const std::vector<Row> rows = {
        {M::Session, M::Session, true, true},     {M::Session, M::Session, false, false},
        {M::Session, M::FullScreen, false, true}, {M::Session, M::Window, true, false},
        {M::FullScreen, M::Window, false, true},  {M::Window, M::FullScreen, true, false},
        {M::FullScreen, M::Session, false, true}, {M::Window, M::Session, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(r.commandLine) << " " << static_cast<int>(r.deployment)
                     << " " << r.deviceSession);
        // Picks one session from each side of the rule tested above, so a change to that rule can
        // fail here too.
        const SessionFacts facts = r.deviceSession ? session("wayland") : session("xcb");
        EXPECT_EQ(showsFullScreen(r.commandLine, r.deployment, facts), r.fullScreen);
    }
}

// The last flag given wins, and only the exact spellings count. Without a flag there is no value
// at all, rather than ScreenMode::Session.
TEST(ScreenMode, CommandLineFlags) {
    struct Row {
        std::vector<std::string> arguments;
        std::optional<ScreenMode> mode;
    };
    const std::vector<Row> rows = {
        {{"miraty"}, std::nullopt},
        {{"miraty", "--full-screen"}, ScreenMode::FullScreen},
        {{"miraty", "--window"}, ScreenMode::Window},
        {{"miraty", "--full-screen", "--window"}, ScreenMode::Window},
        {{"miraty", "--window", "--full-screen"}, ScreenMode::FullScreen},
        {{"miraty", "--fullscreen", "-window", "full-screen"}, std::nullopt},
    };
    for (const Row& r : rows) {
        // Labels the row with its last argument, so each row needs at least one.
        SCOPED_TRACE(r.arguments.back());
        EXPECT_EQ(screenModeFlag(r.arguments), r.mode);
    }
}

}  // namespace
}  // namespace miraty::platform
