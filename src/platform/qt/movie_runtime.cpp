#include "platform/qt/movie_runtime.h"

#include <QQuickItem>
#include <algorithm>

#include "platform/qt/movie_bundle_check.h"
#include "platform/qt/movie_display.h"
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

QtMovieRuntime::QtMovieRuntime(QtStage& stage, QtEventLoop& loop)
    : stage_(stage),
      loop_(loop),
      host_(std::make_shared<MovieHostLink>()),
      watchdog_(std::make_shared<MovieWatchdog>()) {
    registerMovieTypes();
    loop_.attachPlatformUpdate(
        kFramesKey, [this] { forEachDisplay([](QtMovieDisplay& d) { d.displayUpdate(); }); },
        [this] {
            return std::any_of(displays_.begin(), displays_.end(), [](const auto& w) {
                const auto d = w.lock();
                return d && d->wantsDisplayUpdate();
            });
        });
}

QtMovieRuntime::~QtMovieRuntime() {
    loop_.detachPlatformUpdate(kFramesKey);
}

platform::MovieDisplayPtr QtMovieRuntime::createDisplay() {
    auto* holder = new MovieView;
    holder->setParent(stage_.offScreenPool());
    holder->setObjectName(QStringLiteral("movie_display"));
    auto display = std::make_shared<QtMovieDisplay>(
        holder, &stage_, loop_, host_, watchdog_,
        [this] { return QStringLiteral("/movie/%1").arg(nextRoot_++); });
    displays_.erase(std::remove_if(displays_.begin(), displays_.end(),
                                   [](const auto& w) { return w.expired(); }),
                    displays_.end());
    displays_.push_back(display);
    return display;
}

template <class Fn>
void QtMovieRuntime::forEachDisplay(Fn fn) const {
    // Copies first: a movie's frame may load or drop displays.
    std::vector<std::shared_ptr<QtMovieDisplay>> live;
    for (const auto& w : displays_)
        if (auto d = w.lock())
            live.push_back(std::move(d));
    for (const auto& d : live)
        fn(*d);
}

void QtMovieRuntime::stopAllSounds() {
    forEachDisplay([](QtMovieDisplay& d) { d.stopSounds(); });
}

void QtMovieRuntime::setHost(platform::MovieHost* host) {
    host_->host = host;
}

std::string QtMovieRuntime::movieFileProblem(const Bytes& bytes) const {
    return movieBundleProblem(bytes.data(), bytes.size());
}

int QtMovieRuntime::playingSounds() const {
    int n = 0;
    forEachDisplay([&n](QtMovieDisplay& d) { n += d.playingSounds(); });
    return n;
}

}  // namespace miraty::platform::qt
