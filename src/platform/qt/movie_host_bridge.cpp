#include "platform/qt/movie_host_bridge.h"

#include "platform/trace.h"

namespace miraty::platform::qt {

void MovieHostBridge::evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                               double d1, double d2) {
    if (!host_) {
        trace("movie", "evaluate called without a host");
        return;
    }
    host_->evaluate(a1, a2, b1, b2, c1, c2, d1, d2);
}

void MovieHostBridge::home_Clicked() {
    if (host_)
        host_->home_Clicked();
}

}  // namespace miraty::platform::qt
