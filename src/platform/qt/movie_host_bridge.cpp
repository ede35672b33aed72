/*
 * Passes a movie's script calls on to the app's host. The host is read from the shared link at
 * each call, so one set later reaches bridges that already exist.
 */
#include "platform/qt/movie_host_bridge.h"

#include "platform/qt/movie_watchdog.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

MovieHostBridge::MovieHostBridge(const MovieHostLink& link, const platform::MovieDisplay* caller,
                                 MovieWatchdog* watchdog)
    : link_(link), caller_(caller), watchdog_(watchdog) {}

// Counts each call first, so calls() includes those that go nowhere. A null result tells the
// caller to do nothing.
platform::MovieHost* MovieHostBridge::reachableHost(const char* call) {
    ++calls_;
    if (cutOff_) {
        trace("movie", std::string(call) + " from an unloaded movie ignored");
        return nullptr;
    }
    if (!link_.host)
        trace("movie", std::string(call) + " called without a host");
    return link_.host;
}

void MovieHostBridge::evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                               double d1, double d2) {
    if (platform::MovieHost* host = reachableHost("evaluate")) {
        // Declared before the host call so that the scope lasts until the host returns.
        MovieWatchdog::Scope appsWork(watchdog_, nullptr);
        host->evaluate(caller_, a1, a2, b1, b2, c1, c2, d1, d2);
    }
}

void MovieHostBridge::home_Clicked() {
    if (platform::MovieHost* host = reachableHost("home_Clicked")) {
        MovieWatchdog::Scope appsWork(watchdog_, nullptr);
        host->home_Clicked();
    }
}

}  // namespace miraty::platform::qt
