/*
 * Runs posted calls, timers and display updates on one of two clocks. With the real clock, Qt
 * timers drive fireTimer() and runUpdate(). With the manual clock no Qt timer is made: time moves
 * in advance(), which picks the next timer or display update by its due time and runs it. Both
 * ways end in the same fireTimer() and runUpdate(), so handlers meet the same rules about
 * cancelling and detaching while they run.
 */
#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <algorithm>

#include "platform/qt/guarded_call.h"

namespace miraty::platform::qt {

QtEventLoop::QtEventLoop(bool manualClock, QObject* parent)
    : QObject(parent), manual_(manualClock), startMs_(QDateTime::currentMSecsSinceEpoch()) {
    if (!manual_) {
        displayTimer_.setTimerType(Qt::PreciseTimer);
        displayTimer_.setInterval(1000 / kDisplayRate);
        connect(&displayTimer_, &QTimer::timeout, this, [this] { runUpdate(); });
        displayTimer_.start();
    }
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::post(Callback fn) {
    // Queued, so fn runs from a later pass of the event loop and not inside post(). With this
    // object as context, a call still waiting when the loop is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [fn = std::move(fn)] { callGuarded("loop", "handler", fn); }, Qt::QueuedConnection);
}

TimerId QtEventLoop::after(int ms, Callback fn) {
    return addTimer(ms, 0, std::move(fn));
}

TimerId QtEventLoop::every(int ms, Callback fn) {
    // A period of 0 marks a one-shot timer, so a repeating one gets at least 1 ms. That also makes
    // its due time move on at every firing.
    return addTimer(ms, std::max(ms, 1), std::move(fn));
}

TimerId QtEventLoop::addTimer(int ms, int period, Callback fn) {
    ms = std::max(ms, 0);
    TimerId id = nextId_++;
    Timer& t = timers_[id];
    t.due = nowMs() + ms;
    t.period = period;
    // Breaks ties between timers due at the same millisecond on the manual clock.
    t.order = nextOrder_++;
    t.fn = std::move(fn);
    if (!manual_) {
        t.qtimer = std::make_unique<QTimer>();
        t.qtimer->setTimerType(Qt::PreciseTimer);
        t.qtimer->setSingleShot(period == 0);
        t.qtimer->setInterval(period == 0 ? ms : period);
        // The lambda holds the id rather than the Timer, so a firing after cancel() finds no entry
        // and does nothing.
        connect(t.qtimer.get(), &QTimer::timeout, this, [this, id] { fireTimer(id); });
        t.qtimer->start();
    }
    return id;
}

void QtEventLoop::fireTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    Callback fn = it->second.fn;  // the timer may be cancelled while it runs
    if (it->second.period == 0) {
        // Qt may be inside this timer's own timeout signal, so it is deleted later, not on the
        // spot. On the manual clock there is none.
        if (it->second.qtimer)
            it->second.qtimer.release()->deleteLater();
        // Erased before the handler runs: cancelling its own id from there is then harmless, and
        // the iterator is not needed again.
        timers_.erase(it);
    } else {
        // Counted from the last due time, not from now, so the manual schedule does not drift. The
        // fresh order puts it behind others already set for that moment: a 10 ms repeat and a
        // later-set 20 ms one-shot meet at 20, and the one-shot goes first.
        it->second.due += it->second.period;
        it->second.order = nextOrder_++;
    }
    callGuarded("loop", "handler", fn);
}

void QtEventLoop::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    if (it->second.qtimer) {
        it->second.qtimer->stop();
        it->second.qtimer.release()->deleteLater();  // may be the timer now firing
    }
    timers_.erase(it);
}

void QtEventLoop::attachDisplayUpdate(const std::string& key, Callback fn) {
    handlers_.attach(key, std::move(fn));
}

void QtEventLoop::detachDisplayUpdate(const std::string& key) {
    handlers_.detach(key);
}

bool QtEventLoop::displayUpdateAttached(const std::string& key) const {
    return handlers_.find(key) != nullptr;
}

void QtEventLoop::attachPlatformUpdate(const std::string& key, Callback fn) {
    platformHandlers_.attach(key, std::move(fn));
}

void QtEventLoop::detachPlatformUpdate(const std::string& key) {
    platformHandlers_.detach(key);
}

std::int64_t QtEventLoop::nowMs() const {
    return manual_ ? manualNow_ : QDateTime::currentMSecsSinceEpoch() - startMs_;
}

// Handlers may attach and detach others while they run: each update works on a snapshot of
// the keys and skips those detached meanwhile.
void QtEventLoop::runHandlers(const KeyedHandlers<Callback>& handlers) {
    for (const std::string& key : handlers.keys()) {
        const Callback* found = handlers.find(key);
        if (!found)
            continue;
        const Callback fn = *found;  // the handler may detach itself while it runs
        callGuarded("loop", "handler", fn);
    }
}

void QtEventLoop::runUpdate() {
    // Platform handlers run before the display handlers in each update.
    runHandlers(platformHandlers_);
    runHandlers(handlers_);
}

void QtEventLoop::displayUpdate() {
    // Runs one update at once, leaving the manual clock and its tick count as they are.
    runUpdate();
    processEvents();
}

void QtEventLoop::processEvents() {
    // Posted calls may post more; deliver until the queue settles (bounded).
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Objects given to deleteLater(), such as finished timers, are destroyed here without
        // waiting for control to return to an outer event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::int64_t QtEventLoop::nextUpdateTime() const {
    // Worked out from the tick count so that rounding does not add up: at a rate of 60 the updates
    // would fall at 16, 33 and 50 ms, where adding 16 each time would reach only 48.
    return (manualTicks_ + 1) * 1000 / kDisplayRate;
}

void QtEventLoop::advance(int ms) {
    if (!manual_) {
        // The real clock cannot be pushed, so ms is ignored and waiting events are delivered.
        processEvents();
        return;
    }
    const std::int64_t target = manualNow_ + std::max(ms, 0);
    processEvents();
    for (;;) {
        // The earliest due timer (equal times in the order they were set).
        TimerId next = 0;
        const Timer* best = nullptr;
        // Searched afresh each round, because the handler just run may have set or cancelled
        // timers.
        for (const auto& [id, t] : timers_) {
            if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) {
                best = &t;
                next = id;
            }
        }
        const std::int64_t updateAt = nextUpdateTime();
        // On a tie the display update goes first. With an update and a timer both at 16,
        // advance(20) from 0 runs the update, then the timer, since the next update is later, and
        // leaves the clock at 20.
        if (best && best->due <= target && best->due < updateAt) {
            manualNow_ = std::max(manualNow_, best->due);
            fireTimer(next);
        } else if (updateAt <= target) {
            manualNow_ = std::max(manualNow_, updateAt);
            ++manualTicks_;
            runUpdate();
        } else {
            break;
        }
        processEvents();
    }
    manualNow_ = target;
}

}  // namespace miraty::platform::qt
