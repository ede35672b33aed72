/*
 * Turns each call from a movie's script into a closure that runs later, outside that script.
 * queue() counts the call, checks the limits and posts one event for the whole batch; deliver()
 * then runs the batch against the linked host. callsBeforeDelivery_ starts again with each
 * delivery, while evaluates_ grows for the life of the bridge.
 */
#include "platform/qt/movies/movie_host_bridge.h"

#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movies/movie_watchdog.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

MovieHostBridge::MovieHostBridge(const MovieHostLink& link, const platform::MovieDisplay* caller,
                                 MovieWatchdog* watchdog)
    : link_(link), caller_(caller), watchdog_(watchdog) {}

void MovieHostBridge::queue(const char* name, Call call) {
    ++calls_;
    if (cutOff_) {
        trace("movie", std::string(name) + " from an unloaded movie ignored");
        return;
    }
    // The old count is compared, so calls 1 to 16 pass and the 17th is refused. cutOff() then also
    // empties the 16 already waiting, so nothing of the burst reaches the host.
    if (callsBeforeDelivery_++ >= kMaxPendingCalls) {
        const std::string why =
            "it called the host more than " + std::to_string(kMaxPendingCalls) + " times at once";
        trace("movie", std::string(name) + " refused: " + why);
        cutOff();
        if (watchdog_ && engine_)
            watchdog_->stopMovie(*engine_, why);
        return;
    }
    if (std::string_view(name) == protocol::kEvaluate &&
        ++evaluates_ > protocol::kMostEvaluatesPerRun)
        trace("movie", "evaluate refused: the movie has called it " +
                           std::to_string(protocol::kMostEvaluatesPerRun) + " times already");
    else
        pending_.emplace_back(name, std::move(call));
    // Delivered on the next turn, or (when refused) the count of calls before it starts again.
    if (deliveryPosted_)
        return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
}

void MovieHostBridge::deliver() {
    deliveryPosted_ = false;
    callsBeforeDelivery_ = 0;
    // The batch is walked from a local vector, because a host call may end in cutOff() or queue(),
    // which change pending_. cutOff() can't empty this copy, hence the check of cutOff_ before
    // each call.
    auto calls = std::move(pending_);
    pending_.clear();
    if (watchdog_ && engine_ && watchdog_->interrupted(*engine_))
        return;  // the movie's script was stopped: none of its calls count
    for (auto& [name, call] : calls) {
        if (cutOff_)
            return;  // a call before unloaded the movie
        if (!link_.host) {
            trace("movie", std::string(name) + " called without a host");
            continue;
        }
        MovieWatchdog::Scope appsWork(watchdog_, nullptr);
        call(*link_.host);
    }
}

void MovieHostBridge::evaluate(double a1, double a2, double b1, double b2, double c1, double c2,
                               double d1, double d2) {
    // Everything is captured by value, since the closure runs after evaluate() has returned.
    queue("evaluate", [=, caller = caller_](platform::MovieHost& host) {
        host.evaluate(caller, a1, a2, b1, b2, c1, c2, d1, d2);
    });
}

void MovieHostBridge::home_Clicked() {
    queue("home_Clicked", [](platform::MovieHost& host) { host.home_Clicked(); });
}

}  // namespace miraty::platform::qt
