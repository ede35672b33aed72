#include "platform/qt/movie_host/manual_animation_driver.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace miraty::platform::qt {

ManualAnimationDriver::ManualAnimationDriver() {
    install();
    QCoreApplication::instance()->installEventFilter(this);
}

ManualAnimationDriver::~ManualAnimationDriver() {
    uninstall();
}

void ManualAnimationDriver::step(int milliseconds) {
    elapsed_ += milliseconds;
    advance();
}

void ManualAnimationDriver::stop() {
    stopped_ = true;
    QAnimationDriver::stop();
}

// A call posted to the clock (or to Qt Quick's animation timer, which posts the clock's) starts
// or stops timers. The clock has none left when such a call stops this driver without leaving
// the clock a timer of its own (it keeps one while its timers all wait on pauses).
bool ManualAnimationDriver::eventFilter(QObject* receiver, QEvent* event) {
    if (event == delivering_ || event->type() != QEvent::MetaCall)
        return false;
    if (receiver->inherits("QQmlAnimationTimer")) {
        timers_ = true;
        return false;
    }
    if (!receiver->inherits("QUnifiedTimer"))
        return false;
    if (atRest_)
        restart_ = elapsed_;
    stopped_ = false;
    QEvent* outer = std::exchange(delivering_, event);
    QCoreApplication::sendEvent(receiver, event);
    delivering_ = outer;
    const auto* dispatcher = QAbstractEventDispatcher::instance(receiver->thread());
    atRest_ = stopped_ && dispatcher && dispatcher->registeredTimers(receiver).isEmpty();
    timers_ = !atRest_;
    return true;
}

}  // namespace miraty::platform::qt
