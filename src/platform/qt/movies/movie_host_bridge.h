#pragma once
// The one object a movie reaches the app through: `host` in the movie's engine, with
// host.evaluate(a1, a2, b1, b2, c1, c2, d1, d2) and host.home_Clicked(). Every movie gets a
// bridge of its own, which names the display that shows it to the host; once the movie is
// unloaded its bridge passes nothing on.
//
// A call reaches the host once the movie's script has returned (on the same turn of the event
// loop, in the order made), so the app's work never runs inside a movie's script, and the calls
// of a movie whose script was stopped, or that was unloaded meanwhile, are dropped: nothing of a
// stopped movie is scored. A movie that makes more than kMaxPendingCalls calls before they are
// delivered (a loop of calls) is stopped, and at most protocol::kMostEvaluatesPerRun evaluate
// calls of one movie reach the host (the rest are refused with a line).
#include <QObject>
#include <functional>
#include <vector>

#include "platform/movie.h"

class QQmlEngine;

namespace miraty::platform::qt {

class MovieWatchdog;

// The host every bridge of a runtime calls; set by the wiring.
struct MovieHostLink {
    platform::MovieHost* host = nullptr;
};

class MovieHostBridge : public QObject {
    Q_OBJECT
  public:
    // caller: the display showing this bridge's movie; watchdog (may be null): the app's time
    // inside a call is not counted against the movie's scripts.
    MovieHostBridge(const MovieHostLink& link, const platform::MovieDisplay* caller,
                    MovieWatchdog* watchdog);

    static constexpr int kMaxPendingCalls = 16;

    // The engine of the bridge's movie, which the watchdog stops when the movie floods the host.
    void setEngine(QQmlEngine* engine) { engine_ = engine; }
    // From now on calls are ignored with a diagnostic line, and calls not yet delivered dropped.
    void cutOff() {
        cutOff_ = true;
        pending_.clear();
    }
    int calls() const { return calls_; }

    Q_INVOKABLE void evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                              double d1, double d2);
    Q_INVOKABLE void home_Clicked();

  private:
    using Call = std::function<void(platform::MovieHost&)>;
    void queue(const char* name, Call call);
    void deliver();

    const MovieHostLink& link_;
    const platform::MovieDisplay* caller_;
    MovieWatchdog* watchdog_;
    QQmlEngine* engine_ = nullptr;
    bool cutOff_ = false;
    bool deliveryPosted_ = false;
    int calls_ = 0;
    int evaluates_ = 0;
    int callsBeforeDelivery_ = 0;  // refused ones too
    std::vector<std::pair<const char*, Call>> pending_;
};

}  // namespace miraty::platform::qt
