/*
 * Hands out movie displays and drives them from the event loop. createDisplay() chooses the kind
 * by whether a host program was given and remembers the display weakly; display updates, sound
 * stops and sound counts then go through forEachDisplay() to those still alive. The functions a
 * display gets for resource roots and hosts point back at this runtime, so they must not be called
 * once it is gone.
 */
#include "platform/qt/movie_displays/movie_runtime.h"

#include <QQuickItem>
#include <algorithm>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/movie_displays/hosted_movie_display.h"
#include "platform/qt/movie_displays/hosted_movie_view.h"
#include "platform/qt/movie_displays/movie_display.h"
#include "platform/qt/movie_displays/movie_view.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movies/movie_bundle_check.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_types.h"
#include "platform/qt/movies/movie_watchdog.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {
const char* kFramesKey = "movies.frames";
}

QtMovieRuntime::QtMovieRuntime(QtStage& stage, QtEventLoop& loop, MovieHostOptions hosts)
    : stage_(stage),
      loop_(loop),
      host_(std::make_shared<MovieHostLink>()),
      watchdog_(std::make_shared<MovieWatchdog>()),
      hosts_(std::move(hosts)) {
    registerMovieTypes();
    // The first function advances the displays; the second tells the loop whether at least one of
    // them wants an update.
    loop_.attachPlatformUpdate(
        kFramesKey, [this] { forEachDisplay([](RuntimeDisplay& d) { d.displayUpdate(); }); },
        [this] {
            return std::any_of(displays_.begin(), displays_.end(), [](const auto& w) {
                const auto d = w.lock();
                return d && d->wantsDisplayUpdate();
            });
        });
}

QtMovieRuntime::~QtMovieRuntime() {
    // Both attached functions hold this runtime's pointer, so they must be gone before its members
    // are.
    loop_.detachPlatformUpdate(kFramesKey);
}

QString QtMovieRuntime::nextRoot() {
    // The counter only goes up, so a root is not used twice, even when its movie is long unloaded:
    // "/movie/1", then "/movie/2".
    return QStringLiteral("/movie/%1").arg(nextRoot_++);
}

// The first movie starts its host; from then on one waits for the next movie. A waiting host
// that died or stands stopped is put aside for a fresh one.
std::unique_ptr<HostedMovie> QtMovieRuntime::takeHost() {
    auto host = std::move(warmHost_);
    // What the waiting host has sent is taken first, so that usable() and ended() are asked with
    // its latest news in.
    if (host)
        host->takeAnswers();
    if (!host || !host->usable()) {
        if (host)
            trace("movie",
                  "the waiting movie host is gone (" +
                      (host->ended().empty() ? std::string("it stands stopped") : host->ended()) +
                      "); a new one is started");
        host = std::make_unique<HostedMovie>(hosts_.hostProgram, hosts_.limits);
    }
    // The replacement is made now, ahead of need. With healthy hosts the first call makes two, one
    // to return and one to keep, and each later call makes one: three loads make four in all.
    warmHost_ = std::make_unique<HostedMovie>(hosts_.hostProgram, hosts_.limits);
    return host;
}

platform::MovieDisplayPtr QtMovieRuntime::createDisplay() {
    if (!hosts_.hostProgram.empty()) {
        auto* holder = new HostedMovieView;
        holder->setParent(stage_.offScreenPool());
        holder->setObjectName(QStringLiteral("movie_display"));
        // The display is given a way to take a host, not a host itself, so creating a display
        // starts no process.
        auto display = std::make_shared<HostedMovieDisplay>(
            holder, &stage_, loop_, host_, [this] { return takeHost(); },
            [this] { return nextRoot(); });
        keep(display);
        return display;
    }
    auto* holder = new MovieView;
    holder->setParent(stage_.offScreenPool());
    holder->setObjectName(QStringLiteral("movie_display"));
    auto display = std::make_shared<QtMovieDisplay>(holder, &stage_, loop_, host_, watchdog_,
                                                    [this] { return nextRoot(); });
    keep(display);
    return display;
}

void QtMovieRuntime::keep(std::weak_ptr<RuntimeDisplay> display) {
    // Weak entries leave a display's lifetime to its owners; clearing the expired ones here keeps
    // the list from growing with every display ever made.
    displays_.erase(std::remove_if(displays_.begin(), displays_.end(),
                                   [](const auto& w) { return w.expired(); }),
                    displays_.end());
    displays_.push_back(std::move(display));
}

template <class Fn>
void QtMovieRuntime::forEachDisplay(Fn fn) const {
    // Copies first: a movie's frame may load or drop displays.
    std::vector<std::shared_ptr<RuntimeDisplay>> live;
    // The shares held in live keep each display alive until the loop ends, even if its last owner
    // drops it on the way. A display created meanwhile is first reached on the next pass.
    for (const auto& w : displays_)
        if (auto d = w.lock())
            live.push_back(std::move(d));
    for (const auto& d : live)
        fn(*d);
}

void QtMovieRuntime::stopAllSounds() {
    forEachDisplay([](RuntimeDisplay& d) { d.stopSounds(); });
}

void QtMovieRuntime::setHost(platform::MovieHost* host) {
    // The displays share this link, so a new host also reaches those made before the call.
    host_->host = host;
}

std::string QtMovieRuntime::movieFileProblem(const Bytes& bytes) const {
    return movieBundleProblem(bytes.data(), bytes.size());
}

std::string QtMovieRuntime::movieFileProblemAt(const std::string& path, FileCheck check) const {
    return movieFileLayoutProblem(path, check == FileCheck::Layout);
}

pid_t QtMovieRuntime::spareHostPid() const {
    return warmHost_ ? warmHost_->pid() : -1;
}

void QtMovieRuntime::waitForHosts() {
    forEachDisplay([](RuntimeDisplay& d) { d.waitForHost(); });
}

int QtMovieRuntime::playingSounds() const {
    int n = 0;
    forEachDisplay([&n](RuntimeDisplay& d) { n += d.playingSounds(); });
    return n;
}

}  // namespace miraty::platform::qt
