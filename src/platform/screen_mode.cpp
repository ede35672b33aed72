/*
 * Decides between full screen and a window from the command line, the deployment's setting and
 * facts about the session. showsFullScreen() takes the first outright choice and falls back on
 * isDeviceSession(). The functions read nothing but their arguments, so the caller gathers the
 * environment and the Qt platform name.
 */
#include "platform/screen_mode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <string_view>

namespace miraty::platform {
namespace {

// Shells of phones and tablets that name themselves as the current desktop.
constexpr std::array<std::string_view, 4> kPhoneShells = {"phosh", "plasma-mobile", "plasmamobile",
                                                          "sxmo"};

// Platforms of a device's own screen: Android, and those that draw straight to the display
// with no window system around the app.
constexpr std::array<std::string_view, 4> kDevicePlatforms = {"android", "eglfs", "linuxfb",
                                                              "vkkhrdisplay"};

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Compares the whole name: "Phosh" matches, "phosh-dev" does not.
bool isPhoneShell(const std::string& name) {
    return std::find(kPhoneShells.begin(), kPhoneShells.end(), lowerCase(name)) !=
           kPhoneShells.end();
}

// Every desktop name the session gives, from its colon-separated lists.
std::vector<std::string> desktopNames(const std::vector<std::string>& desktops) {
    // "ubuntu::GNOME" gives "ubuntu" and "GNOME"; unset variables and empty parts add nothing.
    std::vector<std::string> names;
    for (const std::string& list : desktops) {
        std::istringstream in(list);
        for (std::string name; std::getline(in, name, ':');)
            if (!name.empty())
                names.push_back(name);
    }
    return names;
}

}  // namespace

std::optional<ScreenMode> screenModeFlag(const std::vector<std::string>& arguments) {
    std::optional<ScreenMode> mode;
    for (const std::string& a : arguments) {
        if (a == "--full-screen") {
            mode = ScreenMode::FullScreen;
        } else if (a == "--window") {
            mode = ScreenMode::Window;
        }
    }
    return mode;
}

bool isDeviceSession(const SessionFacts& session) {
    const std::string platform = lowerCase(session.qtPlatform);
    if (std::find(kDevicePlatforms.begin(), kDevicePlatforms.end(), platform) !=
        kDevicePlatforms.end())
        return true;
    // A prefix test, so "wayland-egl" passes as well. Under "xcb" the answer is false whatever the
    // desktop names say.
    if (platform.rfind("wayland", 0) != 0)
        return false;
    const std::vector<std::string> names = desktopNames(session.desktops);
    // No names means no desktop, hence a device; any_of alone would give false there. One phone
    // shell among several names is enough: "GNOME:Phosh" is a device, "GNOME" is not.
    return names.empty() || std::any_of(names.begin(), names.end(), isPhoneShell);
}

bool showsFullScreen(ScreenMode commandLine, ScreenMode deployment, const SessionFacts& session) {
    // Order is precedence, and Session means no choice: Window with FullScreen gives a window,
    // Session with FullScreen the full screen.
    for (const ScreenMode chosen : {commandLine, deployment}) {
        if (chosen != ScreenMode::Session)
            return chosen == ScreenMode::FullScreen;
    }
    return isDeviceSession(session);
}

}  // namespace miraty::platform
