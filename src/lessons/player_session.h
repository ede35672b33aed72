#pragma once
// What the lesson player and the exercise scoring share for the whole run: the item open in the
// player, the exercise timer, the two movie displays and the return scheduled after a scored
// exercise. Made with the modules; the timer and both displays exist from then on.
#include <string>

#include "platform/event_loop.h"
#include "platform/movie.h"

namespace miraty::lessons {

struct PlayerSession {
    static constexpr int kTimerPeriodMs = 1000;

    PlayerSession(platform::EventLoop& loop, platform::MovieRuntime& movies)
        : myTimer(loop, kTimerPeriodMs, [this] { ++elapsedSeconds; }),
          loadert(movies.createDisplay()),
          loader(movies.createDisplay()) {}
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    std::string backmenu;              // the player's back target: the label it was opened from
    std::string currentTestId;         // test id of the item open in the player ("" when none)
    std::string myresult;              // last score text ("" until an exercise is scored)
    int elapsedSeconds = 0;            // counted by the exercise timer while it runs
    platform::RepeatingTimer myTimer;  // the exercise timer; started by the player
    // The two movie displays (not on screen until the player shows them).
    const platform::MovieDisplayPtr loadert;  // encouragement movie
    const platform::MovieDisplayPtr loader;   // lesson movie
    // The return scheduled after a scored exercise (0: none); leaving the player cancels it.
    platform::TimerId pendingReturn = 0;
};

}  // namespace miraty::lessons
