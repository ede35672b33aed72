#pragma once
// The single event thread. Everything the logic does runs in calls made from here, one after
// another: posted calls, timers, display updates and the completions of background work.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace miraty::platform {

using Callback = std::function<void()>;
// Whether a display-update handler would change anything at the next update.
using WorkCheck = std::function<bool()>;
using TimerId = std::uint64_t;

// Display updates per second; a constant of the authored screens.
inline constexpr int kDisplayRate = 60;

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Runs fn on the event thread after the current call returns.
    virtual void post(Callback fn) = 0;
    // Runs fn once, ms milliseconds from now.
    virtual TimerId after(int ms, Callback fn) = 0;
    // Runs fn every ms milliseconds until cancelled; the first call comes ms from now.
    virtual TimerId every(int ms, Callback fn) = 0;
    // Cancels a pending one-shot or repeating timer; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // Runs work on the one background thread, after the work given before it, then done on
    // the event thread: for long jobs that would hold display updates back (a pack's install).
    // work must touch nothing the event thread uses meanwhile. When the loop ends first, the
    // work running ends, work not begun is dropped and no done runs.
    virtual void inBackground(Callback work, Callback done) = 0;
    // The same on a second background thread of low priority, for checks that may take their
    // time (hashing files already in place): they neither wait for the jobs above nor hold them
    // up, and the event thread and the other work come first when the processors are busy.
    virtual void inBackgroundAtLowPriority(Callback work, Callback done) = 0;

    // Display-update handlers, keyed by name: attaching a key that is attached already
    // replaces nothing and adds nothing, so each handler runs once per update.
    // Handlers run in the order their keys were first attached.
    //
    // hasWork tells whether the handler would change anything at the next update (a handler
    // without it always has work). While no attached handler has work, display updates pause:
    // nothing is drawn and nothing is spent. The checks run after every update and whenever the
    // event thread has handled events, so a change made by any event (a press, a timer, a
    // network reply) brings the updates back at once; every update that runs runs all handlers.
    virtual void attachDisplayUpdate(const std::string& key, Callback fn, WorkCheck hasWork) = 0;
    void attachDisplayUpdate(const std::string& key, Callback fn) {
        attachDisplayUpdate(key, std::move(fn), WorkCheck{});
    }
    virtual void detachDisplayUpdate(const std::string& key) = 0;
    virtual bool displayUpdateAttached(const std::string& key) const = 0;

    // Milliseconds on the app's clock (wall time, or the manual clock in tests).
    virtual std::int64_t nowMs() const = 0;
};

// A repeating timer object on top of the event loop (the exercise timer).
class RepeatingTimer {
  public:
    RepeatingTimer(EventLoop& loop, int periodMs, Callback tick)
        : loop_(loop), periodMs_(periodMs), tick_(std::move(tick)) {}
    ~RepeatingTimer() { stop(); }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void start() {
        if (running_)
            return;
        running_ = true;
        id_ = loop_.every(periodMs_, tick_);
    }
    void stop() {
        if (!running_)
            return;
        running_ = false;
        loop_.cancel(id_);
    }
    bool running() const { return running_; }

  private:
    EventLoop& loop_;
    int periodMs_;
    Callback tick_;
    bool running_ = false;
    TimerId id_ = 0;
};

}  // namespace miraty::platform
