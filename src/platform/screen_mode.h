#pragma once
// Whether the app shows full screen or in a window. A phone or tablet session is Wayland
// without a desktop (or with a phone shell), Android, or a display without any window system:
// there the app takes the whole screen, as an app of the device does. A desktop session opens a
// window. The deployment data and the command line can say it outright; the command line wins.
#include <optional>
#include <string>
#include <vector>

namespace miraty::platform {

enum class ScreenMode {
    Session,     // as the session decides
    FullScreen,  // the whole screen
    Window,      // a window on the desktop
};

// What the process knows about the session it runs in.
struct SessionFacts {
    std::string qtPlatform;  // the Qt platform in use: "wayland", "xcb", "eglfs", "offscreen"...
    // The desktop named by $XDG_CURRENT_DESKTOP, $XDG_SESSION_DESKTOP and $DESKTOP_SESSION:
    // each as the environment has it (empty when unset), colon-separated names allowed.
    std::vector<std::string> desktops;
};

// "--full-screen" or "--window" among the command-line arguments (the last one counts);
// nullopt when neither is there.
std::optional<ScreenMode> screenModeFlag(const std::vector<std::string>& arguments);

// A phone or tablet session: Wayland without a desktop or with a phone shell (Phosh, Plasma
// Mobile, Sxmo), Android, or a display with no window system (eglfs, linuxfb).
bool isDeviceSession(const SessionFacts& session);

// Whether to show full screen: the command line's choice, else the deployment's, else the
// session's.
bool showsFullScreen(ScreenMode commandLine, ScreenMode deployment, const SessionFacts& session);

}  // namespace miraty::platform
