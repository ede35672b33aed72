#include "lessons/player.h"

#include <algorithm>
#include <cmath>

#include "lessons/placement.h"
#include "platform/digest.h"
#include "platform/message_box.h"
#include "platform/trace.h"

namespace miraty::lessons {

namespace {

const char* kTag = "player";
const char* kTrackKey = "trackPlayback";
const char* kKeysKey = "player keys";
// An arrow key moves the movie by this fraction of its length.
constexpr int kSeekSteps = 20;

using namespace placement;

void removeIfOnScreen(const platform::ItemPtr& item) {
    if (item && item->onScreen())
        item->remove();
}

}  // namespace

Player::Player(platform::Stage& stage, platform::EventLoop& loop, const platform::Files& files,
               platform::MovieRuntime& movies, const catalogue::Deployment& deployment,
               PlayerSession& session)
    : stage_(stage),
      loop_(loop),
      files_(files),
      movies_(movies),
      deployment_(deployment),
      session_(session) {
    stage_.onKey(kKeysKey, [this](platform::KeyEvent& event) { onKey(event); });
}

Player::~Player() {
    loop_.detachDisplayUpdate(kTrackKey);
}

// On the player, Space pauses and plays and the arrows seek (the seek bar runs from the left),
// the keyboard's way to the panel's row; the other keys move the focus as on every screen.
void Player::onKey(platform::KeyEvent& event) {
    if (stage_.currentLabel() != "loader" || !movieLoaded() || dragging_)
        return;
    platform::MovieDisplay& m = movie();
    const int total = m.totalFrames();
    switch (event.key) {
        case platform::Key::Space:
            if (paused_ || (total > 0 && m.currentFrame() >= total)) {
                resume();
            } else {
                pause();
            }
            break;
        case platform::Key::Left:
        case platform::Key::Right: {
            if (total <= 0)
                return;
            const int step = std::max(1, total / kSeekSteps);
            const int by = event.key == platform::Key::Right ? step : -step;
            const int frame = std::clamp(m.currentFrame() + by, 1, total);
            const bool wasPaused = paused_;
            m.gotoAndPlay(frame);
            if (wasPaused)
                m.stop();
            trackPlayback();
            break;
        }
        default:
            return;
    }
    if (event.suppressDefault)
        event.suppressDefault();
}

void Player::setUpLoader() {
    stage_.stop();
    if (auto updnbt = stage_.item("panel_mc.updnbt"))
        updnbt->onClick("updnbt_Clicked",
                        [this](const platform::PointerEvent&) { updnbt_Clicked(); });
}

void Player::openLessonMovie(const std::string& moviePath, const std::string& testId,
                             bool seekBar) {
    trace(kTag, "opening " + moviePath);
    session_.backmenu = stage_.currentLabel();
    stage_.gotoAndStop("loader");

    seekbarflag_ = seekBar;
    session_.currentTestId = testId;
    // The panel's heights below assume the toggle in state 1.
    if (auto updnbt = stage_.item("panel_mc.updnbt"))
        updnbt->setState(1);

    paused_ = false;
    session_.elapsedSeconds = 0;
    session_.myTimer.stop();
    session_.myTimer.start();

    bool damaged = false;
    auto bytes = findMovie(moviePath, &damaged);
    if (!bytes) {
        trace(kTag, "movie not found: " + moviePath);
        // The lesson was taken back: its hub offers the download again, and the learner is
        // told so at once rather than left waiting for a movie that never comes.
        if (damaged)
            platform::flashMsg(stage_, loop_, kMovieDamagedMessage);
        return;
    }
    buffer_ = std::move(*bytes);

    auto panel = stage_.item("panel_mc");
    auto back = stage_.item("back");
    movie().bringToFront();
    if (panel)
        panel->bringToFront();
    if (back)
        back->bringToFront();
    if (panel)
        panel->setY(seekBar ? kPanelRaised : kPanelWithoutSeekBar);
    if (back)
        back->setY(seekBar ? kBackWithSeekBar : kBackWithoutSeekBar);

    movie().load(std::move(buffer_), [this] { startTracking(); });
    placeMovie(testId);
    buffer_.clear();
    buffer_.shrink_to_fit();
    wireControls();
}

std::optional<platform::Bytes> Player::findMovie(const std::string& moviePath,
                                                 bool* damaged) const {
    const std::string own = files_.inStorage(moviePath);
    if (platform::Files::exists(own)) {
        // Its size first: whether it is its lesson's is told from its bytes.
        if (!worthReading(own, platform::MovieRuntime::FileCheck::Size))
            return std::nullopt;
        std::optional<platform::Bytes> bytes = platform::Files::read(own);
        // Hashed as it is opened: a movie whose bytes are not its lesson's is not played.
        if (bytes && lessonFiles_ && !lessonFiles_->movieIntact(own, *bytes)) {
            trace(kTag, "movie refused, not the bytes its lesson was installed with: " + own);
            *damaged = true;
            return std::nullopt;
        }
        return usableMovie(std::move(bytes), own);
    }
    for (const std::string& root : files_.dirs().removableRoots) {
        const std::string path = root + moviePath;
        if (!platform::Files::exists(path))
            continue;
        if (!worthReading(path, platform::MovieRuntime::FileCheck::Layout))
            return std::nullopt;
        auto bytes = platform::Files::read(path);
        const auto expected = deployment_.digest(moviePath);
        if (bytes && expected && platform::sha256Hex(*bytes) == *expected)
            return usableMovie(std::move(bytes), path);
        trace(kTag, "movie refused, digest does not match: " + path);
        return std::nullopt;
    }
    return std::nullopt;
}

// A file too large or of no movie's layout is refused before it is read, like a damaged one.
bool Player::worthReading(const std::string& path, platform::MovieRuntime::FileCheck check) const {
    const std::string why = movies_.movieFileProblemAt(path, check);
    if (!why.empty())
        trace(kTag, "movie refused, not a movie file (" + why + "): " + path);
    return why.empty();
}

std::optional<platform::Bytes> Player::usableMovie(std::optional<platform::Bytes> bytes,
                                                   const std::string& path) const {
    if (!bytes)
        return std::nullopt;
    // A damaged file is handled like a movie found nowhere.
    const std::string why = movies_.movieFileProblem(*bytes);
    if (why.empty())
        return bytes;
    trace(kTag, "movie refused, not a movie file (" + why + "): " + path);
    return std::nullopt;
}

void Player::placeMovie(const std::string& testId) {
    place(movie(), !testId.empty() && testId[0] == 'h' ? kPrayerMovie : kLessonMovie);
}

void Player::wireControls() {
    knob_ = stage_.item("panel_mc.prog_mc.drag");
    if (knob_) {
        knob_->onPress("seek", [this](const platform::PointerEvent&) { knobPressed(false); });
        // The release that ends the drag reaches the knob wherever it happens.
        knob_->onRelease("seek", [this](const platform::PointerEvent&) { knobReleased(); });
    }
    // A press on the track beside the knob puts the knob under the finger and drags it from
    // there: a tap seeks where it lands.
    if (auto track = stage_.item("panel_mc.prog_mc"))
        track->onPress("seek", [this](const platform::PointerEvent&) { knobPressed(true); });
    if (auto ps = stage_.item("panel_mc.ps_bt"))
        ps->onClick("pause", [this](const platform::PointerEvent&) { pause(); });
    if (auto ply = stage_.item("panel_mc.ply_bt"))
        ply->onClick("play", [this](const platform::PointerEvent&) { resume(); });
}

void Player::startTracking() {
    loop_.attachDisplayUpdate(
        kTrackKey, [this] { trackPlayback(); }, [this] { return trackingHasWork(); });
}

void Player::stopTracking() {
    loop_.detachDisplayUpdate(kTrackKey);
}

void Player::trackPlayback() {
    platform::MovieDisplay& m = movie();
    if (dragging_ || !m.loaded())
        return;
    const int total = m.totalFrames();
    const int current = m.currentFrame();
    if (total <= 0)
        return;
    if (current >= total)
        m.stop();
    if (!knob_ || !knob_->alive())
        knob_ = stage_.item("panel_mc.prog_mc.drag");
    if (knob_)
        knob_->setX(kTrackLength * current / total);
}

// A playing movie keeps the display updates going by itself; tracking has work of its own
// only while the knob is not where the current frame puts it.
bool Player::trackingHasWork() const {
    const platform::MovieDisplay& m = movie();
    if (dragging_ || !m.loaded() || m.totalFrames() <= 0)
        return false;
    const platform::ItemPtr knob =
        knob_ && knob_->alive() ? knob_ : stage_.item("panel_mc.prog_mc.drag");
    return knob && knob->x() != kTrackLength * m.currentFrame() / m.totalFrames();
}

void Player::knobPressed(bool onTrack) {
    if (!movieLoaded() || !knob_)
        return;
    dragging_ = true;
    stopTracking();
    knob_->startDrag(platform::Rect{0, 0, kTrackLength, 0}, onTrack);
}

void Player::knobReleased() {
    if (!dragging_)
        return;
    dragging_ = false;
    if (knob_)
        knob_->stopDrag();
    platform::MovieDisplay& m = movie();
    if (!m.loaded() || !knob_)
        return;
    const double fraction = knob_->x() / kTrackLength;
    const int frame = static_cast<int>(std::floor(m.totalFrames() * fraction));
    m.gotoAndPlay(frame < 1 ? 1 : frame);
    startTracking();
}

void Player::pause() {
    if (!movieLoaded())
        return;
    movie().stop();
    paused_ = true;
}

// At the last frame, where the movie stopped by itself, play starts it again from frame 1.
void Player::resume() {
    if (!movieLoaded())
        return;
    paused_ = false;
    platform::MovieDisplay& m = movie();
    if (m.totalFrames() > 0 && m.currentFrame() >= m.totalFrames()) {
        m.gotoAndPlay(1);
    } else {
        m.play();
    }
}

void Player::updnbt_Clicked() {
    auto panel = stage_.item("panel_mc");
    auto updnbt = stage_.item("panel_mc.updnbt");
    if (!panel || !updnbt)
        return;
    if (updnbt->state() == 1) {
        panel->setY(kPanelLowered);
        updnbt->setState(2);
    } else {
        panel->setY(kPanelRaised);
        updnbt->setState(1);
    }
}

void Player::cancelPendingReturn() {
    if (session_.pendingReturn == 0)
        return;
    loop_.cancel(session_.pendingReturn);
    session_.pendingReturn = 0;
}

void Player::leavePlayerForBack() {
    session_.myTimer.stop();
    cancelPendingReturn();
    if (session_.loadert->onScreen()) {
        session_.loadert->unload();
        session_.loadert->remove();
    }
    if (movie().onScreen()) {
        movies_.stopAllSounds();
        movie().unload();
        stopTracking();
        movie().remove();
    }
    dragging_ = false;
    removeIfOnScreen(stage_.item("panel_mc"));
    removeIfOnScreen(stage_.item("back"));
    knob_.reset();
}

void Player::leavePlayerForHome() {
    session_.myTimer.stop();
    cancelPendingReturn();
    removeIfOnScreen(stage_.item("panel_mc"));
    if (movie().onScreen()) {
        movie().remove();
        movie().unload();
        stopTracking();
    }
    if (session_.loadert->onScreen())
        session_.loadert->remove();
    // The standalone back button was put on top; left there it would stay over the main menu.
    removeIfOnScreen(stage_.item("back"));
    dragging_ = false;
    knob_.reset();
}

}  // namespace miraty::lessons
