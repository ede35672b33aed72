#pragma once
// The time from the app's start to its main menu's first frame, with the storage lock and the
// beacon for later copies and without them, each start in a process of its own; and the same
// for whole app programs (this build's beside another's, such as a build from before the lock
// and the busy timeout), started as a pupil's tap starts them.
#include <string>

#include "common/timing.h"

namespace miraty::bench {

// The child's command word: `SELF --start-child with|plain STORAGE INSTALL` starts the app in
// this process and prints the milliseconds from its entry to its first frame and to the main
// menu's first frame. The main menu comes after the start-up screens' fixed run of display
// updates, so its time moves in steps of an update; the first frame shows what the start pays
// before anything is drawn.
inline constexpr const char* kStartChild = "--start-child";
int runStartChild(int argc, char** argv);

struct StartTimes {
    Timing firstFrame, menu;
};
struct SideBySide {
    StartTimes first, second;
};

// runs starts of each, taken in turn, after one start of each to warm the storage.
SideBySide timeInTreeStarts(const std::string& self, const std::string& storage,
                            const std::string& install, int runs);

// A program started with MIRATY_STORAGE_DIR and MIRATY_INSTALL_DIR on Qt's offscreen platform:
// from the start of its process to its first screenshot and to its main menu's screenshot
// written (each a render of the screen's first frame, so both programs pay the writing alike).
struct Program {
    std::string path, install, storage;
};
SideBySide timeProgramStarts(const Program& first, const Program& second, int runs);

}  // namespace miraty::bench
