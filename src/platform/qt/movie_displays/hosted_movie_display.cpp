/*
 * Shows a movie that runs in a separate host process and relays between it and the app. load()
 * starts the host; takeAnswers(), reached from display updates or waitForHost(), collects its
 * answers, completes the load and hands drawn pictures to the view. Play, stop, goto and pointer
 * input go out as text lines through ask(), and afterRequest() then gathers what the movie asked
 * for: sound cues are passed on at once, calls to the app are posted to the event loop. unload()
 * raises generation_, so that anything posted for an earlier movie does nothing when it runs.
 */
#include "platform/qt/movie_displays/hosted_movie_display.h"

#include <sstream>
#include "platform/qt/movie_displays/hosted_movie_view.h"

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movie_host/hosted_sounds.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

HostedMovieDisplay::HostedMovieDisplay(HostedMovieView* holder, QtStage* stage, QtEventLoop& loop,
                                       std::shared_ptr<const MovieHostLink> host, HostSource hosts,
                                       std::function<QString()> roots)
    : QtItemOf<platform::MovieDisplay>(holder, stage, true),
      loop_(loop),
      host_(std::move(host)),
      hosts_(std::move(hosts)),
      roots_(std::move(roots)) {
    holder->setPointer([this](const char* kind, QPointF at) { pointer(kind, at); });
    holder->setCentres([this](const std::string& name) { return centreOf(name); });
    holder->setCover([this](QRectF sceneRect) {
        QtStage* s = core().stage();
        // Off the stage the cover is an empty rectangle, whatever the view reports.
        if (s)
            s->setMovieCover(this, s->isOnStage(view()) ? sceneRect : QRectF());
    });
}

HostedMovieDisplay::~HostedMovieDisplay() {
    *alive_ = false;
    if (HostedMovieView* v = view()) {
        v->setPointer(nullptr);
        v->setCentres(nullptr);
        v->show(QSizeF());
        v->setCover(nullptr);
    }
}

HostedMovieView* HostedMovieDisplay::view() const {
    return qobject_cast<HostedMovieView*>(quickItem());
}

pid_t HostedMovieDisplay::hostPid() const {
    return movie_ ? movie_->pid() : -1;
}

void HostedMovieDisplay::load(Bytes bytes, std::function<void()> onLoaded) {
    unload();
    movie_ = hosts_();
    if (!movie_ || !movie_->startLoad(bytes)) {
        trace("movie", "movie not loaded: " + (movie_ && !movie_->stopped().empty()
                                                   ? movie_->stopped()
                                                   : std::string("no movie host")));
        // After a failed start onLoaded is dropped without being called, and the earlier movie is
        // already gone.
        movie_.reset();
        return;
    }
    // Kept until finishLoad(), which makes the sounds from the same bytes.
    bytes_ = std::move(bytes);
    onLoaded_ = std::move(onLoaded);
}

void HostedMovieDisplay::finishLoad() {
    using Loading = HostedMovie::Loading;
    if (movie_->loading() == Loading::Waiting && movie_->stopped().empty())
        return;
    if (movie_->loading() != Loading::Loaded || !movie_->stopped().empty()) {
        // A host that said why has said it; a host that ended is named here.
        if (!movie_->stopped().empty())
            trace("movie", "movie not loaded: " + movie_->stopped());
        movie_.reset();
        bytes_ = Bytes();
        onLoaded_ = nullptr;
        return;
    }
    ready_ = true;
    // No scale has been drawn yet, so a view with any other scale on screen makes
    // wantsDisplayUpdate() true until displayUpdate() records that scale.
    drawnScale_ = 0;
    sounds_ = std::make_unique<HostedSounds>(std::exchange(bytes_, Bytes()), roots_());
    if (HostedMovieView* v = view())
        v->show(movie_->state().size);
    std::weak_ptr<bool> alive = alive_;
    // Posted, so onLoaded runs outside takeAnswers() and may itself load or unload a movie. If
    // either happened before it runs, the generation differs and it is skipped. The weak pointer
    // is tested first, since it tells whether this object still exists to be read.
    loop_.post([this, alive, generation = generation_, fn = std::exchange(onLoaded_, nullptr)] {
        if (!alive.expired() && generation == generation_ && ready_ && fn)
            fn();
    });
}

void HostedMovieDisplay::unload() {
    ++generation_;
    ready_ = false;
    if (HostedMovieView* v = view())
        v->show(QSizeF());
    // Its host goes with it: killed now, so nothing of it runs on.
    movie_.reset();
    sounds_.reset();
    bytes_ = Bytes();
    onLoaded_ = nullptr;
}

bool HostedMovieDisplay::loaded() const {
    return ready_ && movie_;
}

int HostedMovieDisplay::currentFrame() const {
    return loaded() ? movie_->state().currentFrame : 0;
}

int HostedMovieDisplay::totalFrames() const {
    return loaded() ? movie_->state().totalFrames : 0;
}

void HostedMovieDisplay::play() {
    if (!loaded())
        return;
    movie_->ask(std::string(protocol::kPlay));
    afterRequest();
}

void HostedMovieDisplay::stop() {
    if (!loaded())
        return;
    movie_->ask(std::string(protocol::kStop));
    afterRequest();
}

void HostedMovieDisplay::gotoAndPlay(int frame) {
    if (!loaded())
        return;
    movie_->ask(std::string(protocol::kGoto) + ' ' + std::to_string(frame));
    afterRequest();
}

void HostedMovieDisplay::takeAnswers() {
    if (!movie_)
        return;
    const bool loading = !ready_;
    const bool drawn = movie_->takeAnswers();
    if (loading) {
        finishLoad();
        if (!ready_)
            return;
    }
    // A load that has just finished falls through to here, so a picture that came with the same
    // answers is shown straight away.
    if (HostedMovieView* v = view(); drawn && v)
        v->setPicture(movie_->picture(), movie_->state().opaque, &movie_->drawnRows());
    afterRequest();
}

void HostedMovieDisplay::displayUpdate() {
    takeAnswers();
    if (!loaded())
        return;
    HostedMovieView* v = view();
    const double scale = v ? v->scaleOnScreen() : 0;
    movie_->displayUpdate(scale);
    drawnScale_ = scale;
    afterRequest();
}

void HostedMovieDisplay::waitForHost() {
    if (!movie_)
        return;
    movie_->waitForAnswers();
    takeAnswers();
}

bool HostedMovieDisplay::wantsDisplayUpdate() const {
    if (!movie_)
        return false;
    if (!ready_ || movie_->waiting())
        return true;  // its answers are taken on display updates
    HostedMovieView* v = view();
    // A movie that stands still needs an update too when its view is scaled: drawn at 1 and now
    // shown at 2, it has to be drawn again.
    return movie_->state().wantsUpdate || (v && v->scaleOnScreen() != drawnScale_);
}

void HostedMovieDisplay::stopSounds() {
    if (!loaded())
        return;
    // sounds_ exists whenever loaded() holds: finishLoad() makes it along with setting ready_, and
    // unload() clears both.
    sounds_->stopAll();
    movie_->ask(std::string(protocol::kSoundsOff));
}

int HostedMovieDisplay::playingSounds() const {
    return loaded() ? movie_->state().sounds : 0;
}

void HostedMovieDisplay::pointer(const char* kind, QPointF at) {
    if (!loaded())
        return;
    std::ostringstream line;
    // 17 significant digits carry a double through text without loss.
    line.precision(17);
    line << kind << ' ' << at.x() << ' ' << at.y();
    movie_->ask(line.str());
    afterRequest();
}

std::optional<QPointF> HostedMovieDisplay::centreOf(const std::string& dottedName) const {
    HostedMovieView* v = view();
    if (!loaded() || !v)
        return std::nullopt;
    const auto at = movie_->centreOf(dottedName);
    if (!at)
        return std::nullopt;
    return v->mapToScene(*at);
}

void HostedMovieDisplay::afterRequest() {
    if (!movie_)
        return;
    auto calls = movie_->takeCalls();
    // Cues are taken from a stopped movie as well, but none is played then.
    for (const auto& cue : movie_->takeSoundCues())
        if (sounds_ && movie_->stopped().empty())
            sounds_->cue(QString::fromStdString(cue.file), cue.play);
    if (!movie_->stopped().empty()) {
        // Nothing of a stopped movie reaches the app, not even the calls it made just before.
        if (!movie_->alive())
            trace("movie", "movie stopped: " + movie_->stopped());
        // Until the posted unload() runs, movie_ stays set and each further pass through here
        // posts another; the first to run raises generation_, so the rest do nothing.
        std::weak_ptr<bool> alive = alive_;
        loop_.post([this, alive, generation = generation_] {
            if (!alive.expired() && generation == generation_)
                unload();
        });
        return;
    }
    if (calls.empty())
        return;
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive, generation = generation_, calls = std::move(calls)] {
        for (const HostedMovie::Call& call : calls) {
            // Checked before every call, since the app may unload this movie, load another or
            // delete this display from within one; the calls left over are then dropped.
            if (alive.expired() || generation != generation_ || !host_ || !host_->host)
                return;
            if (call.name == "home_Clicked") {
                host_->host->home_Clicked();
            } else {
                const auto& a = call.args;
                host_->host->evaluate(this, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            }
        }
    });
}

}  // namespace miraty::platform::qt
