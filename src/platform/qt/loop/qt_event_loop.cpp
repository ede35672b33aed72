#include "platform/qt/loop/qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>

#include "platform/qt/loop/guarded_call.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::int64_t kNsPerMs = 1000000;
// Frames a window shows before its frame signal counts as held to the display or not.
constexpr std::int64_t kFramesJudged = 30;
// The grid of resumed updates starts with the first of them, however late it comes.
constexpr std::int64_t kGridAtNextUpdate = -1;

std::int64_t periodNs() {
    return kNsPerSecond / kDisplayRate;
}

}  // namespace

QtEventLoop::QtEventLoop(bool manualClock, QObject* parent)
    : QObject(parent), manual_(manualClock), startMs_(QDateTime::currentMSecsSinceEpoch()) {
    clock_.start();
    if (!manual_) {
        displayTimer_.setTimerType(Qt::PreciseTimer);
        displayTimer_.setSingleShot(true);
        connect(&displayTimer_, &QTimer::timeout, this, [this] { onTimerTick(); });
        // Whatever the event thread has just handled may have given a handler work.
        if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { resumeIfWanted(); });
        QMetaObject::invokeMethod(
            this, [this] { resumeIfWanted(); }, Qt::QueuedConnection);
    }
}

QtEventLoop::~QtEventLoop() {
    // Before anything their jobs' posts could reach.
    background_.reset();
    lowPriority_.reset();
}

void QtEventLoop::inBackground(Callback work, Callback done) {
    if (!background_)
        background_ = std::make_unique<BackgroundWorker>([this](Callback next) { post(next); });
    background_->run(std::move(work), std::move(done));
}

void QtEventLoop::inBackgroundAtLowPriority(Callback work, Callback done) {
    if (!lowPriority_)
        lowPriority_ = std::make_unique<BackgroundWorker>([this](Callback next) { post(next); },
                                                          BackgroundWorker::Priority::Low);
    lowPriority_->run(std::move(work), std::move(done));
}

int QtEventLoop::backgroundJobs() const {
    return (background_ ? background_->pending() : 0) +
           (lowPriority_ ? lowPriority_->pending() : 0);
}

void QtEventLoop::post(Callback fn) {
    QMetaObject::invokeMethod(
        this, [fn = std::move(fn)] { callGuarded("loop", "handler", fn); }, Qt::QueuedConnection);
}

TimerId QtEventLoop::after(int ms, Callback fn) {
    return addTimer(ms, 0, std::move(fn));
}

TimerId QtEventLoop::every(int ms, Callback fn) {
    return addTimer(ms, std::max(ms, 1), std::move(fn));
}

TimerId QtEventLoop::addTimer(int ms, int period, Callback fn) {
    ms = std::max(ms, 0);
    TimerId id = nextId_++;
    Timer& t = timers_[id];
    t.due = nowMs() + ms;
    t.period = period;
    t.order = nextOrder_++;
    t.fn = std::move(fn);
    if (!manual_) {
        t.qtimer = std::make_unique<QTimer>();
        t.qtimer->setTimerType(Qt::PreciseTimer);
        t.qtimer->setSingleShot(period == 0);
        t.qtimer->setInterval(period == 0 ? ms : period);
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
        if (it->second.qtimer)
            it->second.qtimer.release()->deleteLater();
        timers_.erase(it);
    } else {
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

void QtEventLoop::attachDisplayUpdate(const std::string& key, Callback fn, WorkCheck hasWork) {
    handlers_.attach(key, Handler{std::move(fn), std::move(hasWork)});
}

void QtEventLoop::detachDisplayUpdate(const std::string& key) {
    handlers_.detach(key);
}

bool QtEventLoop::displayUpdateAttached(const std::string& key) const {
    return handlers_.find(key) != nullptr;
}

void QtEventLoop::attachPlatformUpdate(const std::string& key, Callback fn, WorkCheck hasWork) {
    platformHandlers_.attach(key, Handler{std::move(fn), std::move(hasWork)});
}

void QtEventLoop::detachPlatformUpdate(const std::string& key) {
    platformHandlers_.detach(key);
}

std::int64_t QtEventLoop::nowMs() const {
    return manual_ ? manualNow_ : QDateTime::currentMSecsSinceEpoch() - startMs_;
}

// Handlers may attach and detach others while they run: each update works on a snapshot of
// the keys and skips those detached meanwhile.
void QtEventLoop::runHandlers(const KeyedHandlers<Handler>& handlers) {
    for (const std::string& key : handlers.keys()) {
        const Handler* found = handlers.find(key);
        if (!found)
            continue;
        const Callback fn = found->fn;  // the handler may detach itself while it runs
        callGuarded("loop", "handler", fn);
    }
}

// A check that fails counts as work: the screen rather keeps updating than freezes.
bool QtEventLoop::anyWork(const KeyedHandlers<Handler>& handlers) {
    return handlers.any([](const Handler& h) {
        if (!h.hasWork)
            return true;
        try {
            return h.hasWork();
        } catch (...) {
            trace("loop", "work check failed");
            return true;
        }
    });
}

bool QtEventLoop::displayUpdatesWanted() const {
    return anyWork(platformHandlers_) || anyWork(handlers_);
}

void QtEventLoop::runUpdate() {
    ++updatesRun_;
    const std::int64_t start = observer_ ? clock_.nsecsElapsed() : 0;
    runHandlers(platformHandlers_);
    runHandlers(handlers_);
    if (observer_)
        observer_(start, clock_.nsecsElapsed());
}

// --- real clock pacing ---

std::int64_t QtEventLoop::gridDeadlineNs() const {
    return gridStartNs_ + gridTicks_ * kNsPerSecond / kDisplayRate;
}

void QtEventLoop::resumeIfWanted() {
    if (manual_ || !paused_ || !displayUpdatesWanted())
        return;
    paused_ = false;
    gridStartNs_ = kGridAtNextUpdate;
    framesSeen_ = 0;  // frames are judged while updates run, pauses left out
    if (frameWindow_) {
        requestFrame();
    } else {
        displayTimer_.start(0);
    }
}

// Asks the window for its next frame. A window that shows none (hidden, not exposed) still
// gets its updates: the timer stands in after two periods without a frame.
void QtEventLoop::requestFrame() {
    frameWindow_->update();
    displayTimer_.start(static_cast<int>(2 * periodNs() / kNsPerMs));
}

bool QtEventLoop::paceUpdate() {
    // The grid starts with the first update after a pause, and again with an update that comes
    // more than a period late (the event thread was held up): the updates go on from there
    // rather than catching up in a burst.
    const std::int64_t start = clock_.nsecsElapsed();
    if (gridStartNs_ == kGridAtNextUpdate || start > gridDeadlineNs() + periodNs()) {
        gridStartNs_ = start;
        gridTicks_ = 0;
    }
    runUpdate();
    ++gridTicks_;
    if (!displayUpdatesWanted()) {
        paused_ = true;
        return false;
    }
    return true;
}

void QtEventLoop::scheduleTimer() {
    const std::int64_t remaining = gridDeadlineNs() - clock_.nsecsElapsed();
    displayTimer_.start(
        static_cast<int>(std::max<std::int64_t>(0, (remaining + kNsPerMs / 2) / kNsPerMs)));
}

void QtEventLoop::onTimerTick() {
    if (paused_)
        return;
    if (!paceUpdate())
        return;
    if (frameWindow_) {
        requestFrame();
    } else {
        scheduleTimer();
    }
}

void QtEventLoop::useFrameSignal(QQuickWindow* window) {
    if (manual_ || !window)
        return;
    frameWindow_ = window;
    framesSeen_ = 0;
    displayTimer_.stop();
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { onFrame(); }, Qt::QueuedConnection);
    if (!paused_)
        requestFrame();
}

// Frames held to the display come at its refresh rate: much faster means no vsync, slower
// means the window cannot draw every frame; either way the timer paces better.
bool QtEventLoop::framesHeldToDisplay(std::int64_t judgedNs) const {
    const QScreen* screen = frameWindow_->screen();
    const double refresh = std::max<double>(kDisplayRate, screen ? screen->refreshRate() : 0);
    const double framesPerSecond = static_cast<double>(kFramesJudged - 1) * kNsPerSecond /
                                   static_cast<double>(std::max<std::int64_t>(judgedNs, 1));
    return framesPerSecond > 0.9 * refresh && framesPerSecond < 1.1 * refresh;
}

void QtEventLoop::onFrame() {
    if (!frameWindow_ || paused_)
        return;
    const std::int64_t now = clock_.nsecsElapsed();
    // Every run of frames is judged, so a window that falls behind is found out too.
    if (framesSeen_ == kFramesJudged)
        framesSeen_ = 0;
    if (framesSeen_++ == 0)
        framesStartNs_ = now;
    if (framesSeen_ == kFramesJudged && !framesHeldToDisplay(now - framesStartNs_)) {
        trace("loop", "the window's frames do not follow the display; display updates by timer");
        disconnect(frameWindow_, &QQuickWindow::frameSwapped, this, nullptr);
        frameWindow_ = nullptr;
        scheduleTimer();
        return;
    }
    // A display faster than the rate shows some frames without an update.
    const bool due = gridStartNs_ == kGridAtNextUpdate || now >= gridDeadlineNs() - periodNs() / 2;
    if (due && !paceUpdate()) {
        displayTimer_.stop();
        return;
    }
    requestFrame();
}

void QtEventLoop::displayUpdate() {
    runUpdate();
    processEvents();
}

void QtEventLoop::processEvents() {
    // Posted calls may post more; deliver until the queue settles (bounded).
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::int64_t QtEventLoop::nextUpdateTime() const {
    return (manualTicks_ + 1) * 1000 / kDisplayRate;
}

void QtEventLoop::advance(int ms) {
    if (!manual_) {
        processEvents();
        return;
    }
    const std::int64_t target = manualNow_ + std::max(ms, 0);
    processEvents();
    for (;;) {
        // The earliest due timer (equal times in the order they were set).
        TimerId next = 0;
        const Timer* best = nullptr;
        for (const auto& [id, t] : timers_) {
            if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) {
                best = &t;
                next = id;
            }
        }
        const std::int64_t updateAt = nextUpdateTime();
        if (best && best->due <= target && best->due < updateAt) {
            manualNow_ = std::max(manualNow_, best->due);
            fireTimer(next);
        } else if (updateAt <= target) {
            manualNow_ = std::max(manualNow_, updateAt);
            ++manualTicks_;
            if (displayUpdatesWanted())
                runUpdate();
        } else {
            break;
        }
        processEvents();
    }
    manualNow_ = target;
}

}  // namespace miraty::platform::qt
