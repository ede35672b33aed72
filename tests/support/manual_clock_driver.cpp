/*
 * Forwards virtual time to the driver's event loop and, while a test waits for real events,
 * alternates between delivering what is pending and short blocking waits.
 */
#include "manual_clock_driver.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace miraty::test {

void waitForRealEvents(int maxRealMs) {
    // WaitForMoreEvents has no time limit of its own; this timer's event ends the wait.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(maxRealMs);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void ManualClockDriver::advance(int ms) {
    loop().advance(ms);
}

void ManualClockDriver::displayUpdates(int n) {
    for (int i = 0; i < n; ++i)
        loop().displayUpdate();
}

void ManualClockDriver::processEvents() {
    loop().processEvents();
}

bool ManualClockDriver::processUntil(const std::function<bool()>& pred, int realTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        loop().processEvents();
        // Tested before the deadline, so pred() gets at least one try even with a timeout of 0.
        if (pred())
            return true;
        if (clock.elapsed() > realTimeoutMs)
            return false;
        waitForRealEvents(5);
    }
}

}  // namespace miraty::test
