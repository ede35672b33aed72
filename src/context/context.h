#pragma once
// What every subsystem of the app works with: the platform services, the read-only curriculum
// and deployment data, the shell's long-lived state, and the operations one subsystem offers
// another. The wiring in src/app/ builds one Context and fills the
// operations; a subsystem calls them without knowing who provides them. An operation not
// (yet) provided is empty and calling code checks it before use.
#include <functional>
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

// Operations one subsystem offers the others (filled by the wiring).
struct Operations {
    // Navigation (shell).
    std::function<void(const std::string& label)> tarnsationfxto;
    std::function<void(const std::string& label)> gotobacksatage;
    std::function<void()> back_Clicked;  // handler of every screen's `back` button
    std::function<void()> home_Clicked;
    // Player (lessons): open a movie; the two teardowns used by navigation.
    std::function<void(const std::string& moviePath, const std::string& testId, bool seekBar)>
        openLessonMovie;
    std::function<void()> leavePlayerForBack;  // back step from "loader", steps 1 to 5
    std::function<void()> leavePlayerForHome;  // home_Clicked on "loader"
    // Shared packs (shell): the readiness gate, computed from the file system at each use.
    std::function<bool()> readinessGate;
    // Lesson downloads (content).
    std::function<void(const std::string& packPath, int lessonId, const std::string& subjectFolder,
                       const std::string& packName)>
        startDownload;
    // Lesson markers (content): the download and progress marker operations of all eight
    // subjects for one lesson id; each subject ignores ids that are not its own. Hiding the
    // progress marker clears its source.
    std::function<void(int lessonId, bool visible)> dl_switch;
    std::function<void(int lessonId, bool visible,
                       std::shared_ptr<const platform::ProgressSource> source)>
        prog_switch;
    // Report card (progress): computes the report values and, with the gate open, shows it.
    std::function<void()> calkarnameh;
    // Main menu (shell): removes the carousel's holder and detaches its per-update easing and
    // swipe handling, as every way of leaving the main menu inside the app does first.
    std::function<void()> takeDownCarousel;
    // Start-up (shell): ends the app at once; the splash removal run at every display update.
    std::function<void()> exitApp;
    std::function<void()> removeBgLoader;
    std::function<bool()> removeBgLoaderHasWork;
    // Navigation (shell): the application-wide key handler (hardware back key).
    std::function<void(platform::KeyEvent& event)> onKey;
    // Shared packs (shell): the rule that fetches a missing pack, the leftover rule that
    // finishes an interrupted extraction, and the network-change handler.
    std::function<void()> applySharedPackRule;
    std::function<void()> finishLeftoverArchive;
    std::function<void()> onNetworkChange;
};

struct Context {
    platform::Platform& platform;
    const catalogue::Catalogue& catalogue;
    const catalogue::Deployment& deployment;
    ShellState& state;
    Operations ops;
};

}  // namespace miraty::context
