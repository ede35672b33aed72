#pragma once
// What a second copy of the app shows when another copy holds its storage: one line for the
// learner, in the Persian display font, for a few seconds; then it ends. It touches no file of
// the storage (a picture of it goes to $MIRATY_SCREENSHOT_DIR when that is set).
#include <string>

namespace miraty::platform::qt {

// "The app is already open!", for the Persian display font.
inline constexpr const char* kAlreadyOpenMessage = "!SwH pI\uFE91 \uFEEA\uFEE3I\u00BAo\uFE91";
// How long the notice stays up.
inline constexpr int kAlreadyOpenMs = 3000;

// Shows the notice and runs the event loop until it has been up for shownMs; the exit code.
// A QGuiApplication must exist and prepareQtEnvironment() must have run.
int showAlreadyOpenNotice(int shownMs = kAlreadyOpenMs);

}  // namespace miraty::platform::qt
