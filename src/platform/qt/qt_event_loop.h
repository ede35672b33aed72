#pragma once
// The event thread on Qt: posted calls, timers and display updates. Two clocks: the real one
// (QTimer, display updates at kDisplayRate per second) and a manual one for tests, where time
// moves only through advance() and display updates run only when asked for.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/qt/keyed_handlers.h"

namespace miraty::platform::qt {

class QtEventLoop : public QObject, public platform::EventLoop {
    Q_OBJECT
  public:
    explicit QtEventLoop(bool manualClock, QObject* parent = nullptr);
    ~QtEventLoop() override;

    void post(Callback fn) override;
    TimerId after(int ms, Callback fn) override;
    TimerId every(int ms, Callback fn) override;
    void cancel(TimerId id) override;
    void attachDisplayUpdate(const std::string& key, Callback fn) override;
    void detachDisplayUpdate(const std::string& key) override;
    bool displayUpdateAttached(const std::string& key) const override;
    std::int64_t nowMs() const override;

    // Manual clock: moves time on by ms. Due timers run in time order (equal times in the order
    // they were set), a display update runs at every 1000/kDisplayRate ms of virtual time, and
    // pending Qt events (posted calls, network replies) are delivered after each of them.
    void advance(int ms);
    // Runs exactly one display update now (either clock), then delivers pending events.
    void displayUpdate();
    // Delivers pending Qt events and posted calls without moving the manual clock.
    void processEvents();

    // Platform work that runs at every display update before the logic's handlers (timeline
    // playback, progress bars). Keyed like the logic's handlers.
    void attachPlatformUpdate(const std::string& key, Callback fn);
    void detachPlatformUpdate(const std::string& key);

  private:
    struct Timer {
        std::int64_t due = 0;
        int period = 0;  // 0: one-shot
        std::uint64_t order = 0;
        Callback fn;
        std::unique_ptr<QTimer> qtimer;  // real clock only
    };
    TimerId addTimer(int ms, int period, Callback fn);
    void fireTimer(TimerId id);
    void runUpdate();
    static void runHandlers(const KeyedHandlers<Callback>& handlers);
    std::int64_t nextUpdateTime() const;

    bool manual_;
    std::int64_t manualNow_ = 0;
    std::int64_t manualTicks_ = 0;  // display ticks of the manual clock so far
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 1;
    std::map<TimerId, Timer> timers_;
    KeyedHandlers<Callback> platformHandlers_;
    KeyedHandlers<Callback> handlers_;
    QTimer displayTimer_;
    std::int64_t startMs_ = 0;
};

}  // namespace miraty::platform::qt
