/*
 * Makes movie displays of two kinds and keeps a weak list of each: displays backed by a separate
 * host program when one is configured, else displays that run in this process. The event loop
 * drives both through one registered platform update, and forEachDisplay carries frames, sound
 * stops and sound counts to whatever is still alive. The displays own themselves; the runtime
 * shares the host link with them and hands out resource roots and host processes on request.
 */
#include "platform/qt/movie_runtime.h"

#include <QQuickItem>
#include <algorithm>

#include "platform/qt/hosted_movie_display.h"
#include "platform/qt/hosted_movie_view.h"
#include "platform/qt/movie_bundle_check.h"
#include "platform/qt/movie_display.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movie_host_bridge.h"
#include "platform/qt/movie_types.h"
#include "platform/qt/movie_view.h"
#include "platform/qt/movie_watchdog.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_stage.h"

namespace miraty::platform::qt {

namespace {
const char* kFramesKey = "movies.frames";
}

namespace {

// Entries go stale when a display's last owner lets go. They are pruned only when a new display of
// the same kind is made, so other readers must still lock each entry.
template <class Display>
void dropExpired(std::vector<std::weak_ptr<Display>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
               list.end());
}

template <class Display>
bool anyWantsUpdate(const std::vector<std::weak_ptr<Display>>& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& w) {
        const auto d = w.lock();
        return d && d->wantsDisplayUpdate();
    });
}

}  // namespace

QtMovieRuntime::QtMovieRuntime(QtStage& stage, QtEventLoop& loop, MovieHostOptions hosts)
    : stage_(stage),
      loop_(loop),
      host_(std::make_shared<MovieHostLink>()),
      watchdog_(std::make_shared<MovieWatchdog>()),
      hosts_(std::move(hosts)) {
    registerMovieTypes();
    // The first callback advances the displays, the second reports whether one of them wants that.
    // Both capture this.
    loop_.attachPlatformUpdate(
        kFramesKey, [this] { forEachDisplay([](auto& d) { d.displayUpdate(); }); },
        [this] { return anyWantsUpdate(displays_) || anyWantsUpdate(hosted_); });
}

// The loop's callbacks point at this object, so they must be gone before its members are.
QtMovieRuntime::~QtMovieRuntime() {
    loop_.detachPlatformUpdate(kFramesKey);
}

// The counter only goes up, so a root is not given out twice: "/movie/1", then "/movie/2".
QString QtMovieRuntime::nextRoot() {
    return QStringLiteral("/movie/%1").arg(nextRoot_++);
}

// The first movie starts its host; from then on one waits for the next movie.
std::unique_ptr<HostedMovie> QtMovieRuntime::takeHost() {
    auto host = std::move(warmHost_);
    // The waiting host may have died since it was started, so a dead one is replaced here instead
    // of being handed out.
    if (!host || !host->alive())
        host = std::make_unique<HostedMovie>(hosts_.hostProgram, hosts_.limits);
    warmHost_ = std::make_unique<HostedMovie>(hosts_.hostProgram, hosts_.limits);
    return host;
}

// The callbacks given to a display capture this, so a display must not ask for a root or a host
// once the runtime is gone.
platform::MovieDisplayPtr QtMovieRuntime::createDisplay() {
    if (!hosts_.hostProgram.empty()) {
        auto* holder = new HostedMovieView;
        holder->setParent(stage_.offScreenPool());
        holder->setObjectName(QStringLiteral("movie_display"));
        auto display = std::make_shared<HostedMovieDisplay>(
            holder, &stage_, loop_, host_, [this] { return takeHost(); },
            [this] { return nextRoot(); });
        dropExpired(hosted_);
        hosted_.push_back(display);
        return display;
    }
    auto* holder = new MovieView;
    holder->setParent(stage_.offScreenPool());
    holder->setObjectName(QStringLiteral("movie_display"));
    auto display = std::make_shared<QtMovieDisplay>(holder, &stage_, loop_, host_, watchdog_,
                                                    [this] { return nextRoot(); });
    dropExpired(displays_);
    displays_.push_back(display);
    return display;
}

template <class Fn>
void QtMovieRuntime::forEachDisplay(Fn fn) const {
    // Copies first: a movie's frame may load or drop displays.
    std::vector<std::shared_ptr<QtMovieDisplay>> live;
    // The locked copies keep each display alive until the walk ends; one made during the walk
    // waits for the next.
    for (const auto& w : displays_)
        if (auto d = w.lock())
            live.push_back(std::move(d));
    std::vector<std::shared_ptr<HostedMovieDisplay>> hosted;
    for (const auto& w : hosted_)
        if (auto d = w.lock())
            hosted.push_back(std::move(d));
    for (const auto& d : live)
        fn(*d);
    for (const auto& d : hosted)
        fn(*d);
}

void QtMovieRuntime::stopAllSounds() {
    forEachDisplay([](auto& d) { d.stopSounds(); });
}

// Written into the shared link, so displays made earlier see the new host too, and null takes it
// away.
void QtMovieRuntime::setHost(platform::MovieHost* host) {
    host_->host = host;
}

std::string QtMovieRuntime::movieFileProblem(const Bytes& bytes) const {
    return movieBundleProblem(bytes.data(), bytes.size());
}

int QtMovieRuntime::playingSounds() const {
    int n = 0;
    forEachDisplay([&n](auto& d) { n += d.playingSounds(); });
    return n;
}

}  // namespace miraty::platform::qt
