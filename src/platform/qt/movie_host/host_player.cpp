/*
 * Plays one movie on request: playForApp reads a line, answer picks the Player method for it, and
 * the text that method returns goes back as the reply. Other lines, such as sounds, calls and
 * traces, may go out while a request is being worked on. No Qt event loop runs between requests,
 * so the movie moves on only within them. Pictures are drawn into shared memory, whose descriptor
 * is sent ahead of the first reply that tells of a picture in it.
 */
#include "platform/qt/movie_host/host_player.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/qt/movie_host/host_channel.h"
#include "platform/qt/movie_host/host_process.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/manual_animation_driver.h"
#include "platform/qt/movie_host/row_bands.h"
#include "platform/qt/movie_host/sealed_bytes.h"
#include "platform/qt/movie_host/shared_frame.h"
#include "platform/qt/movies/movie_bundle_check.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_scene.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/qt/movies/movie_watchdog.h"
#include "platform/qt/pictures/opaque_cover.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

using Channel = MovieHostChannel;

// Turns the movie's calls to its host into lines on the channel; nothing is waited for or
// returned.
struct CallingHost : MovieHost {
    void evaluate(const MovieDisplay*, double a1, double a2, double b1, double b2, double c1,
                  double c2, double d1, double d2) override {
        std::ostringstream s;
        // Seventeen digits are enough for a double to be read back as exactly the same value.
        s.precision(17);
        s << protocol::kEvaluate << ' ' << a1 << ' ' << a2 << ' ' << b1 << ' ' << b2 << ' ' << c1
          << ' ' << c2 << ' ' << d1 << ' ' << d2;
        Channel::send(protocol::kCall, s.str());
    }
    void home_Clicked() override { Channel::send(protocol::kCall, protocol::kHomeClicked); }
};

// Playing blocks on the socket rather than in Qt's event loop, so queued events and due timers get
// their turn here.
void processPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Holds the one movie of this process. A load is refused once a session exists, even one whose
// start failed, and a movie stopped as a runaway stays stopped.
class Player {
  public:
    explicit Player(const MovieHostLimits& limits)
        : watchdog_(std::make_shared<MovieWatchdog>(limits.scriptLimitMs())) {
        link_->host = &host_;
    }

    std::string load(int fd);
    std::string tick(double scale, int updates);
    std::string pointer(QEvent::Type type, QPointF at);
    std::string centre(const std::string& name) const;
    // Runs fn(movie) as the movie's work; the state answer.
    template <class Fn>
    std::string withMovie(Fn&& fn) {
        // Without a movie fn is skipped, but the request still gets its state answer.
        if (MovieItem* m = movie())
            session_->run([&] { fn(*m); });
        processPending();
        return state(false);
    }

  private:
    // A stopped movie counts as none although its session still exists, so every request that asks
    // here treats both cases alike.
    MovieItem* movie() const { return session_ && !stopped_ ? session_->movie() : nullptr; }
    std::string state(bool drawn) const;
    QImage* memory(QSize pixels);

    CallingHost host_;
    // The link points at host_, so host_ is declared before it and outlives the player's own hold
    // on it.
    std::shared_ptr<MovieHostLink> link_ = std::make_shared<MovieHostLink>();
    std::shared_ptr<MovieWatchdog> watchdog_;
    ManualAnimationDriver animations_;  // before any scene: every animation runs on it
    std::unique_ptr<MovieSession> session_;
    std::optional<SharedFrame> frame_;
    // Set while the app has not been sent the descriptor of frame_.
    bool newMemory_ = false;
    bool stopped_ = false;
    bool opaque_ = false;             // the last picture drawn is opaque all over
    std::vector<RowBand> drawnRows_;  // the rows the last picture drew again
    double drawnScale_ = 0;
};

std::string Player::load(int fd) {
    if (session_)
        return "= failed the host has a movie already";
    auto bytes = readSealed(fd, kMaxBundleBytes);
    if (!bytes)
        return "= failed the movie file did not reach its host";
    session_ = std::make_unique<MovieSession>(std::move(*bytes), QStringLiteral("/movie/1"),
                                              MovieSessionLinks{link_, nullptr, watchdog_});
    bool shown = false;
    // The outcome is read right after the pending work has run, so the callback has to have come
    // by then.
    session_->start([&shown](bool ok) { shown = ok; });
    processPending();
    MovieItem* m = session_->movie();
    if (!shown || !m)
        return "= failed";
    // This can happen in the middle of a piece of the movie's work, so tick asks movie() again
    // after running it.
    session_->setOnRunaway([this] {
        stopped_ = true;
        session_->cutOffHost();
    });
    // Set before the movie begins, so that its pictures go to memory the app can map.
    session_->scene()->drawInto([this](QSize pixels) { return memory(pixels); });
    session_->run([m] { m->begin(); });
    std::ostringstream s;
    s << "= loaded " << m->totalFrames() << ' ' << m->frameRate() << ' ' << m->width() << ' '
      << m->height();
    return s.str();
}

QImage* Player::memory(QSize pixels) {
    frame_ = SharedFrame::create(pixels);
    // The app cannot see this memory yet; tick sends its descriptor once a picture has been drawn
    // into it.
    newMemory_ = frame_.has_value();
    return frame_ ? &frame_->image() : nullptr;
}

// `updates` display updates, the ones before the last those the app was told change nothing;
// then the picture, drawn again when it changed (a scale of 0: not drawn).
std::string Player::tick(double scale, int updates) {
    MovieItem* m = movie();
    if (!m)
        return state(false);
    MovieScene* scene = session_->scene();
    session_->run([&] {
        for (int i = 0; i < updates; ++i) {
            m->displayUpdate(kDisplayRate);
            // Animations move by the length of one display update, not by the clock, so several
            // updates in one request advance them as far as the frames.
            animations_.step(1000 / kDisplayRate);
        }
    });
    processPending();
    // The work just done may have stopped the movie. The test is written so that a scale that is
    // not a number is refused as well.
    if (!movie() || !(scale > 0))
        return state(false);
    // drawnScale_ starts at 0, so the first tick with a real scale gets past this even if the
    // scene is not dirty.
    if (!scene->dirty() && scale == drawnScale_)
        return state(false);
    drawnScale_ = scale;
    const QImage drawn = scene->render(scale);
    if (drawn.isNull())
        return state(false);
    // Dividing by the scale gives the size in the movie's own units: a picture 400 pixels wide at
    // scale 2 covers 200.
    opaque_ = coveredOpaque(*scene->root(), QSizeF(drawn.size()) / scale);
    drawnRows_ = rowBandsOf(scene->damage());
    // Sent before the state answer, so the app has the new memory by the time it reads that a
    // picture was drawn.
    if (newMemory_ && frame_) {
        newMemory_ = false;
        const QSize size = frame_->size();
        Channel::answer(std::string(protocol::kMemory) + ' ' + std::to_string(size.width()) + ' ' +
                            std::to_string(size.height()),
                        frame_->fd());
    }
    return state(true);
}

// The movie's state, and how many of the next display updates change nothing: none while an
// animation or a timer runs and while the picture waits to be drawn again.
std::string Player::state(bool drawn) const {
    MovieItem* m = movie();
    const bool still = m && !animations_.timersRunning() && !session_->scene()->dirty();
    std::ostringstream s;
    // The app reads these fields by position. "= state 12 1 1 0 1 0 0 1 0 40" is frame 12,
    // playing, wanting updates, no sounds, newly drawn, no idle updates, not opaque, and one band
    // of rows, 0 to 40. Without a movie the numbers taken from it are 0.
    s << "= state " << (m ? m->currentFrame() : 0) << ' ' << (m && m->playing()) << ' '
      << (m && m->wantsDisplayUpdate()) << ' ' << (m ? m->playingSounds() : 0) << ' ' << drawn
      << ' ' << (still ? m->idleUpdates(kDisplayRate, kMostIdleUpdates) : 0) << ' ' << opaque_;
    // The rows drawn again, with a new picture only.
    s << ' ' << (drawn ? drawnRows_.size() : 0);
    for (const RowBand& band : drawn ? drawnRows_ : std::vector<RowBand>{})
        s << ' ' << band.top << ' ' << band.bottom;
    return s.str();
}

// A finger reaches a movie as the mouse, one at a time (as in the app's own view).
std::string Player::pointer(QEvent::Type type, QPointF at) {
    if (!movie())
        return state(false);
    MovieScene* scene = session_->scene();
    const QPointF point = scene->toWindow(at);
    const bool release = type == QEvent::MouseButtonRelease;
    // Qt's convention: a move names no button as its cause but the left one as held, and a release
    // names the left one with none held any more.
    QMouseEvent event(type, point, point, point,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    scene->deliver(&event);
    processPending();
    return state(false);
}

std::string Player::centre(const std::string& name) const {
    if (!movie())
        return "= none";
    QQuickItem* root = session_->scene()->root();
    QQuickItem* item = QtStage::findNamed(root, name);
    if (!item || !item->isVisible())
        return "= none";
    // An item that only groups others often has no size of its own; the area of its children
    // stands in for it then.
    QRectF bounds(0, 0, item->width(), item->height());
    if (bounds.isEmpty())
        bounds = item->childrenRect();
    const QPointF at = root->mapFromItem(item, bounds.center());
    std::ostringstream s;
    s.precision(17);
    s << "= centre " << at.x() << ' ' << at.y();
    return s.str();
}

// Two numbers after the request's word.
std::optional<QPointF> pointOf(const std::string& line) {
    double x = 0, y = 0;
    // The skipped word does not count in the result, so 2 means that both numbers were read: "word
    // 12.5 40" gives the point (12.5, 40).
    if (std::sscanf(line.c_str(), "%*s %lf %lf", &x, &y) != 2)
        return std::nullopt;
    return QPointF(x, y);
}

std::string answer(Player& player, ChannelReader& requests, const std::string& line) {
    namespace p = protocol;
    // A line without a space is all word, and rest is then empty.
    const std::string word = line.substr(0, line.find(' '));
    const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == p::kLoad)
        return player.load(requests.takeDescriptor());
    if (word == p::kTick) {
        // These stand when the numbers are missing: one update and no drawing.
        double scale = 0;
        int updates = 1;
        std::sscanf(rest.c_str(), "%lf %d", &scale, &updates);
        // At most the idle updates that a state answer can promise, plus the one after them that
        // may change something.
        return player.tick(scale, std::clamp(updates, 1, kMostIdleUpdates + 1));
    }
    if (word == p::kPlay)
        return player.withMovie([](MovieItem& m) { m.play(); });
    if (word == p::kStop)
        return player.withMovie([](MovieItem& m) { m.stop(); });
    if (word == p::kGoto) {
        const int frame = std::atoi(rest.c_str());
        return player.withMovie([frame](MovieItem& m) { m.gotoAndPlay(frame); });
    }
    if (word == p::kSoundsOff)
        return player.withMovie([](MovieItem& m) { m.stopSounds(); });
    if (word == p::kCentre)
        return player.centre(rest);
    if (word == p::kPing)
        return "= pong";
    // A pointer request without two readable numbers matches none of the cases below and is
    // answered as unknown.
    const auto at = pointOf(line);
    if (word == p::kPress && at)
        return player.pointer(QEvent::MouseButtonPress, *at);
    if (word == p::kMove && at)
        return player.pointer(QEvent::MouseMove, *at);
    if (word == p::kRelease && at)
        return player.pointer(QEvent::MouseButtonRelease, *at);
    return "= unknown";
}

}  // namespace

// Tells replies from the lines that the host sends on its own account in between, such as traces
// and sounds.
bool isPlayerAnswer(std::string_view line) {
    return line.substr(0, protocol::kAnswer.size()) == protocol::kAnswer ||
           line == protocol::kReady;
}

int playForApp(const MovieHostLimits& limits) {
    setTraceSink([](std::string_view tag, std::string_view line) {
        if (tag == "movie")
            Channel::send(
                line.rfind("movie stopped: ", 0) == 0 ? protocol::kStopped : protocol::kTrace,
                line);
    });
    // The app plays the movie's sounds.
    MovieSound::setCue([](const QString& file, bool play) {
        Channel::send(protocol::kSound, std::string(play ? "play " : "stop ") + file.toStdString());
    });
    Player player(limits);
    ChannelReader requests;
    Channel::send(protocol::kReady);
    for (;;) {
        // Lines already read are answered before the socket is read again; that read could wait
        // for good while a request lies in the buffer.
        const auto line = requests.takeLine();
        if (!line) {
            if (!requests.receive(kChannelFd))
                break;
            continue;
        }
        // A quit is not answered. A reply that cannot be sent means that the app is gone, which
        // ends the playing too.
        if (*line == protocol::kQuit || !Channel::answer(answer(player, requests, *line)))
            break;
    }
    // The player is destroyed only on return, so traces from taking the movie down no longer go to
    // the channel.
    setTraceSink(nullptr);
    return 0;
}

}  // namespace miraty::platform::qt
