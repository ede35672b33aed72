#pragma once
// What lives as long as the app runs and every subsystem works with: the platform services,
// the read-only curriculum and deployment data, and the shell's long-lived state. What one
// subsystem asks of another comes through the small interfaces beside this file (screens.h,
// lesson_player.h), given to each module's constructor by the wiring in src/app/.
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "platform/event_loop.h"
#include "platform/platform.h"

namespace miraty::context {

// Long-lived state of the shell: kept across screen changes, lost when the app ends.
struct ShellState {
    int index = 0;              // carousel index: the planet the main menu moves to (0..7)
    std::string backmenu;       // player's back target: the label it was opened from
    int elapsedSeconds = 0;     // counted by the exercise timer
    std::string currentTestId;  // test id of the item open in the player ("" when none)
    std::unique_ptr<platform::RepeatingTimer> myTimer;  // created at start-up, 1000 ms
    std::string myresult;  // last score text ("" until an exercise is scored)
    // Storage paths set at start-up, absolute (app-private storage + "orvane/miraty/...").
    std::string baseDir;                // the storage root, ending in "/"
    std::string tashvigh, tizer;        // the shared pack folders
    std::string tashvighZip, tizerZip;  // the shared pack archives while pending
    // The two movie displays, created at start-up (not on screen until the player shows them).
    platform::MovieDisplayPtr loadert;  // encouragement movie
    platform::MovieDisplayPtr loader;   // lesson movie
    // The return scheduled after a scored exercise (0: none); leaving the player cancels it.
    platform::TimerId pendingReturn = 0;
};

struct Context {
    platform::Platform& platform;
    const catalogue::Catalogue& catalogue;
    const catalogue::Deployment& deployment;
    ShellState& state;
};

}  // namespace miraty::context
