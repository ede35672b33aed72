#pragma once
// What the test drivers of the Qt platform (StageDriver, AppFixture) share besides the input
// through the window: time, which moves only on the manual clock of their event loop, and the
// real events (network replies, decoded pictures) that arrive on their own.
#include <functional>

#include "window_input.h"

namespace miraty::test {

// Blocks until the event thread has handled at least one event (a network reply, a decoded
// picture) or maxRealMs passed, whichever comes first.
void waitForRealEvents(int maxRealMs);

class ManualClockDriver : public WindowInput {
  public:
    // Manual clock: ms of virtual time (timers, display updates, pending events).
    void advance(int ms);
    // n display updates now, without moving the clock.
    void displayUpdates(int n);
    // Delivers pending events without moving the clock.
    void processEvents();
    // Delivers pending events, real ones included, until pred() holds or realTimeoutMs of wall
    // time have passed, without moving the clock; answers pred().
    bool processUntil(const std::function<bool()>& pred, int realTimeoutMs);
};

}  // namespace miraty::test
