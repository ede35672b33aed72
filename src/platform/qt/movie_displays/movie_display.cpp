/*
 * Plays a movie in this process, one session at a time. load() starts a session whose answer
 * arrives in shown(), which hands the scene to the view, begins the movie and posts the onLoaded
 * call. Later calls reach the movie through withMovie(), and unload() or the destructor takes it
 * down. An answer can come after its movie is gone, so it carries the generation it was started in
 * and is dropped when that is no longer the current one.
 */
#include "platform/qt/movie_displays/movie_display.h"

#include <QQuickItem>

#include "platform/event_loop.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/movie_displays/movie_view.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {

QtMovieDisplay::QtMovieDisplay(QQuickItem* holder, QtStage* stage, QtEventLoop& loop,
                               std::shared_ptr<const MovieHostLink> host,
                               std::shared_ptr<MovieWatchdog> watchdog,
                               std::function<QString()> roots)
    : QtItemOf<platform::MovieDisplay>(holder, stage, true),
      loop_(loop),
      host_(std::move(host)),
      watchdog_(std::move(watchdog)),
      roots_(std::move(roots)) {}

// movie() is null until shown() has set ready_, so fn is skipped while a movie is still loading,
// not kept for later.
template <class Fn>
void QtMovieDisplay::withMovie(Fn&& fn) const {
    if (MovieItem* m = movie())
        session_->run([&] { fn(*m); });
}

QtMovieDisplay::~QtMovieDisplay() {
    *alive_ = false;
    // The view holds a bare pointer to the session's scene, so it must let go before the session
    // is reset below.
    if (MovieView* v = view())
        v->show(nullptr);
    if (MovieItem* m = movie())
        m->stopSounds();
    if (session_)
        session_->cutOffHost();
    session_.reset();
}

void QtMovieDisplay::load(Bytes bytes, std::function<void()> onLoaded) {
    unload();
    // unload() has raised the number too: a first load() runs as generation 2, a second as 4, so
    // an answer still due from the first is told apart and ignored.
    const std::uint64_t generation = ++generation_;
    onLoaded_ = std::move(onLoaded);
    session_ = std::make_shared<MovieSession>(std::move(bytes), roots_(),
                                              MovieSessionLinks{host_, this, watchdog_});
    std::weak_ptr<bool> alive = alive_;
    session_->setOnRunaway([this, alive, generation] {
        if (!alive.expired() && generation == generation_)
            unload();
    });
    session_->start([this, alive, generation](bool ok) {
        if (!alive.expired())
            shown(generation, ok);
    });
}

void QtMovieDisplay::shown(std::uint64_t generation, bool ok) {
    if (generation != generation_ || !session_)
        return;
    QQuickItem* holder = quickItem();
    if (!ok || !holder) {
        dropSessionLater();
        onLoaded_ = nullptr;
        return;
    }
    if (auto* view = qobject_cast<MovieView*>(holder))
        view->show(session_->scene());
    // Set before begin(), since withMovie() does nothing while ready_ is false.
    ready_ = true;
    withMovie([](MovieItem& movie) { movie.begin(); });
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive, generation] {
        if (alive.expired() || generation != generation_ || !ready_)
            return;
        // Moved out before the call: fn may call load() or unload(), which assign onLoaded_ while
        // fn is still running.
        if (auto fn = std::move(onLoaded_))
            fn();
    });
}

void QtMovieDisplay::unload() {
    ++generation_;
    ready_ = false;
    onLoaded_ = nullptr;
    if (!session_)
        return;
    session_->cutOffHost();
    if (MovieView* v = view())
        v->show(nullptr);
    // Asked of the session directly, because ready_ is already false and withMovie() would do
    // nothing.
    if (MovieItem* m = session_->movie()) {
        session_->run([m] {
            m->stopSounds();
            m->stop();
            m->setVisible(false);
        });
    }
    // The movie's own script may be running (a movie that asks the host to leave the player):
    // its engine goes once that call has returned.
    dropSessionLater();
}

void QtMovieDisplay::dropSessionLater() {
    // The move empties session_ at once, so the display counts as unloaded from here on; the
    // posted function only keeps the session alive until its turn has passed.
    loop_.post([dead = std::move(session_)] {});
}

bool QtMovieDisplay::loaded() const {
    return movie() != nullptr;
}

MovieItem* QtMovieDisplay::movie() const {
    return ready_ && session_ ? session_->movie() : nullptr;
}

int QtMovieDisplay::currentFrame() const {
    MovieItem* m = movie();
    return m ? m->currentFrame() : 0;
}

int QtMovieDisplay::totalFrames() const {
    MovieItem* m = movie();
    return m ? m->totalFrames() : 0;
}

void QtMovieDisplay::play() {
    withMovie([](MovieItem& m) { m.play(); });
}

void QtMovieDisplay::stop() {
    withMovie([](MovieItem& m) { m.stop(); });
}

void QtMovieDisplay::gotoAndPlay(int frame) {
    withMovie([frame](MovieItem& m) { m.gotoAndPlay(frame); });
}

void QtMovieDisplay::displayUpdate() {
    withMovie([this](MovieItem& m) {
        m.displayUpdate(platform::kDisplayRate);
        // Drawn after the movie has moved on, so the picture shows this update's frame. If its
        // script unloaded the movie meanwhile, the view has no scene and refresh() does nothing.
        if (MovieView* v = view())
            v->refresh();
    });
}

bool QtMovieDisplay::wantsDisplayUpdate() const {
    MovieItem* m = movie();
    if (!m)
        return false;
    MovieView* v = view();
    // A movie at rest still needs an update when its scene is dirty or its scale on screen has
    // changed.
    return m->wantsDisplayUpdate() || (v && v->wantsRefresh());
}

MovieView* QtMovieDisplay::view() const {
    return qobject_cast<MovieView*>(quickItem());
}

void QtMovieDisplay::stopSounds() {
    withMovie([](MovieItem& m) { m.stopSounds(); });
}

int QtMovieDisplay::playingSounds() const {
    MovieItem* m = movie();
    return m ? m->playingSounds() : 0;
}

}  // namespace miraty::platform::qt
