#pragma once
// The event thread on Qt: posted calls, timers and display updates. Two clocks: the real one
// (QTimer, display updates at kDisplayRate per second) and a manual one for tests, where time
// moves only through advance() and display updates run only when asked for.
//
// On the real clock the updates follow a fixed grid of kDisplayRate per second: each is timed
// from the grid, not from the one before, so the rate holds on average without drift. They
// come from the window's frame signal where the window draws in step with the display (see
// useFrameSignal), else from a precise timer. While no handler has work the updates pause and
// the timer is stopped; the event thread then sleeps until an event arrives.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/qt/loop/background_worker.h"
#include "platform/qt/loop/keyed_handlers.h"

#include <QQuickWindow>

namespace miraty::platform::qt {

class QtEventLoop : public QObject, public platform::EventLoop {
    Q_OBJECT
  public:
    explicit QtEventLoop(bool manualClock, QObject* parent = nullptr);
    ~QtEventLoop() override;

    using EventLoop::attachDisplayUpdate;
    void post(Callback fn) override;
    TimerId after(int ms, Callback fn) override;
    TimerId every(int ms, Callback fn) override;
    void cancel(TimerId id) override;
    void inBackground(Callback work, Callback done) override;
    void inBackgroundAtLowPriority(Callback work, Callback done) override;
    // Background jobs given (on either thread) whose done has not been posted yet.
    int backgroundJobs() const;
    void attachDisplayUpdate(const std::string& key, Callback fn, WorkCheck hasWork) override;
    void detachDisplayUpdate(const std::string& key) override;
    bool displayUpdateAttached(const std::string& key) const override;
    std::int64_t nowMs() const override;

    // Manual clock: moves time on by ms. Due timers run in time order (equal times in the order
    // they were set), a display update runs at every 1000/kDisplayRate ms of virtual time while
    // some handler has work, and pending Qt events (posted calls, network replies) are delivered
    // after each of them.
    void advance(int ms);
    // Runs exactly one display update now (either clock, work or not), then delivers pending
    // events.
    void displayUpdate();
    // Delivers pending Qt events and posted calls without moving the manual clock.
    void processEvents();

    // Platform work that runs at every display update before the logic's handlers (timeline
    // playback, progress bars). Keyed like the logic's handlers, with the same work checks.
    void attachPlatformUpdate(const std::string& key, Callback fn, WorkCheck hasWork = {});
    void detachPlatformUpdate(const std::string& key);

    // Whether some attached handler has work, that is whether display updates are running.
    bool displayUpdatesWanted() const;
    // Display updates run so far (either clock).
    std::int64_t updatesRun() const { return updatesRun_; }
    // Measurement: called after every display update with its start and end on a monotonic
    // clock, in nanoseconds.
    using UpdateObserver = std::function<void(std::int64_t startNs, std::int64_t endNs)>;
    void setUpdateObserver(UpdateObserver observer) { observer_ = std::move(observer); }

    // Real clock: takes the display updates from window's frame signal from now on. The window
    // is asked for a frame only while a handler has work. A window whose frames turn out not
    // to be held to the display (far more than kDisplayRate a second) goes back to the timer.
    void useFrameSignal(QQuickWindow* window);
    bool usingFrameSignal() const { return frameWindow_ != nullptr; }

  private:
    struct Timer {
        std::int64_t due = 0;
        int period = 0;  // 0: one-shot
        std::uint64_t order = 0;
        Callback fn;
        std::unique_ptr<QTimer> qtimer;  // real clock only
    };
    struct Handler {
        Callback fn;
        WorkCheck hasWork;  // empty: always has work
        explicit operator bool() const { return static_cast<bool>(fn); }
    };
    TimerId addTimer(int ms, int period, Callback fn);
    void fireTimer(TimerId id);
    void runUpdate();
    static void runHandlers(const KeyedHandlers<Handler>& handlers);
    static bool anyWork(const KeyedHandlers<Handler>& handlers);
    std::int64_t nextUpdateTime() const;

    // Real clock pacing.
    void resumeIfWanted();
    void onTimerTick();
    void onFrame();
    bool framesHeldToDisplay(std::int64_t judgedNs) const;
    // Runs the update due on the grid and moves the grid on; false when the updates paused.
    bool paceUpdate();
    void scheduleTimer();
    void requestFrame();
    std::int64_t gridDeadlineNs() const;

    std::unique_ptr<BackgroundWorker> background_;
    std::unique_ptr<BackgroundWorker> lowPriority_;
    bool manual_;
    std::int64_t manualNow_ = 0;
    std::int64_t manualTicks_ = 0;  // display ticks of the manual clock so far
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::map<TimerId, Timer> timers_;
    KeyedHandlers<Handler> platformHandlers_;
    KeyedHandlers<Handler> handlers_;
    std::int64_t updatesRun_ = 0;
    UpdateObserver observer_;

    QTimer displayTimer_;
    QElapsedTimer clock_;
    std::int64_t startMs_ = 0;
    bool paused_ = true;
    std::int64_t gridStartNs_ = 0;  // the grid: update k is due at gridStartNs_ + k periods
    std::int64_t gridTicks_ = 0;
    QPointer<QQuickWindow> frameWindow_;
    std::int64_t framesSeen_ = 0;
    std::int64_t framesStartNs_ = 0;
};

}  // namespace miraty::platform::qt
