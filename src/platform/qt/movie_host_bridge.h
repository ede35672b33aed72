#pragma once
// The one object a movie reaches the app through: `host` in the movie's engine, with
// host.evaluate(a1, a2, b1, b2, c1, c2, d1, d2) and host.home_Clicked(). Every movie gets a
// bridge of its own, which names the display that shows it to the host; once the movie is
// unloaded its bridge passes nothing on.
#include <QObject>

#include "platform/movie.h"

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

    // From now on calls are ignored with a diagnostic line.
    void cutOff() { cutOff_ = true; }
    int calls() const { return calls_; }

    Q_INVOKABLE void evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                              double d1, double d2);
    Q_INVOKABLE void home_Clicked();

  private:
    platform::MovieHost* reachableHost(const char* call);

    const MovieHostLink& link_;
    const platform::MovieDisplay* caller_;
    MovieWatchdog* watchdog_;
    bool cutOff_ = false;
    int calls_ = 0;
};

}  // namespace miraty::platform::qt
