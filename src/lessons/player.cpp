#include "lessons/player.h"

#include <cmath>

#include "lessons/placement.h"
#include "platform/digest.h"
#include "platform/trace.h"

namespace miraty::lessons {

namespace {

const char* kTag = "player";
const char* kTrackKey = "trackPlayback";

using namespace placement;

void removeIfOnScreen(const platform::ItemPtr& item) {
    if (item && item->onScreen())
        item->remove();
}

}  // namespace

Player::Player(context::Context& ctx) : ctx_(ctx) {}

Player::~Player() {
    ctx_.platform.loop.detachDisplayUpdate(kTrackKey);
}

platform::MovieDisplay* Player::movie() const {
    return ctx_.state.loader.get();
}

bool Player::movieLoaded() const {
    return movie() && movie()->loaded();
}

void Player::setUpLoader() {
    auto& stage = ctx_.platform.stage;
    stage.stop();
    if (auto updnbt = stage.item("panel_mc.updnbt"))
        updnbt->onClick("updnbt_Clicked",
                        [this](const platform::PointerEvent&) { updnbt_Clicked(); });
}

void Player::openLessonMovie(const std::string& moviePath, const std::string& testId,
                             bool seekBar) {
    auto& p = ctx_.platform;
    auto& state = ctx_.state;
    trace(kTag, "opening " + moviePath);
    state.backmenu = p.stage.currentLabel();
    p.stage.gotoAndStop("loader");

    seekbarflag_ = seekBar;
    state.currentTestId = testId;
    // The panel's heights below assume the toggle in state 1.
    if (auto updnbt = p.stage.item("panel_mc.updnbt"))
        updnbt->setState(1);

    state.elapsedSeconds = 0;
    if (state.myTimer) {
        state.myTimer->stop();
        state.myTimer->start();
    }

    auto bytes = findMovie(moviePath);
    if (!bytes) {
        trace(kTag, "movie not found: " + moviePath);
        return;
    }
    buffer_ = std::move(*bytes);

    auto panel = p.stage.item("panel_mc");
    auto back = p.stage.item("back");
    if (movie())
        movie()->bringToFront();
    if (panel)
        panel->bringToFront();
    if (back)
        back->bringToFront();
    if (panel)
        panel->setY(seekBar ? kPanelRaised : kPanelWithoutSeekBar);
    if (back)
        back->setY(seekBar ? kBackWithSeekBar : kBackWithoutSeekBar);

    if (movie())
        movie()->load(std::move(buffer_), [this] { startTracking(); });
    placeMovie(testId);
    buffer_.clear();
    buffer_.shrink_to_fit();
    wireControls();
}

std::optional<platform::Bytes> Player::findMovie(const std::string& moviePath) const {
    const auto& files = ctx_.platform.files;
    const std::string own = files.inStorage(moviePath);
    if (platform::Files::exists(own))
        return usableMovie(platform::Files::read(own), own);
    for (const std::string& root : files.dirs().removableRoots) {
        const std::string path = root + moviePath;
        if (!platform::Files::exists(path))
            continue;
        auto bytes = platform::Files::read(path);
        const auto expected = ctx_.deployment.digest(moviePath);
        if (bytes && expected && platform::sha256Hex(*bytes) == *expected)
            return usableMovie(std::move(bytes), path);
        trace(kTag, "movie refused, digest does not match: " + path);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<platform::Bytes> Player::usableMovie(std::optional<platform::Bytes> bytes,
                                                   const std::string& path) const {
    if (!bytes)
        return std::nullopt;
    // A damaged file is handled like a movie found nowhere.
    const std::string why = ctx_.platform.movies.movieFileProblem(*bytes);
    if (why.empty())
        return bytes;
    trace(kTag, "movie refused, not a movie file (" + why + "): " + path);
    return std::nullopt;
}

void Player::placeMovie(const std::string& testId) {
    auto* m = movie();
    if (!m)
        return;
    place(*m, !testId.empty() && testId[0] == 'h' ? kPrayerMovie : kLessonMovie);
}

void Player::wireControls() {
    auto& stage = ctx_.platform.stage;
    knob_ = stage.item("panel_mc.prog_mc.drag");
    if (knob_) {
        knob_->onPress("seek", [this](const platform::PointerEvent&) { knobPressed(); });
        // The release that ends the drag reaches the knob wherever it happens.
        knob_->onRelease("seek", [this](const platform::PointerEvent&) { knobReleased(); });
    }
    if (auto ps = stage.item("panel_mc.ps_bt"))
        ps->onClick("pause", [this](const platform::PointerEvent&) { pause(); });
    if (auto ply = stage.item("panel_mc.ply_bt"))
        ply->onClick("play", [this](const platform::PointerEvent&) { resume(); });
}

void Player::startTracking() {
    ctx_.platform.loop.attachDisplayUpdate(
        kTrackKey, [this] { trackPlayback(); }, [this] { return trackingHasWork(); });
}

void Player::stopTracking() {
    ctx_.platform.loop.detachDisplayUpdate(kTrackKey);
}

void Player::trackPlayback() {
    auto* m = movie();
    if (dragging_ || !m || !m->loaded())
        return;
    const int total = m->totalFrames();
    const int current = m->currentFrame();
    if (total <= 0)
        return;
    if (current >= total)
        m->stop();
    if (!knob_ || !knob_->alive())
        knob_ = ctx_.platform.stage.item("panel_mc.prog_mc.drag");
    if (knob_)
        knob_->setX(kTrackLength * current / total);
}

// A playing movie keeps the display updates going by itself; tracking has work of its own
// only while the knob is not where the current frame puts it.
bool Player::trackingHasWork() const {
    auto* m = movie();
    if (dragging_ || !m || !m->loaded() || m->totalFrames() <= 0)
        return false;
    const platform::ItemPtr knob =
        knob_ && knob_->alive() ? knob_ : ctx_.platform.stage.item("panel_mc.prog_mc.drag");
    return knob && knob->x() != kTrackLength * m->currentFrame() / m->totalFrames();
}

void Player::knobPressed() {
    if (!movieLoaded() || !knob_)
        return;
    dragging_ = true;
    stopTracking();
    knob_->startDrag(platform::Rect{0, 0, kTrackLength, 0});
}

void Player::knobReleased() {
    if (!dragging_)
        return;
    dragging_ = false;
    if (knob_)
        knob_->stopDrag();
    auto* m = movie();
    if (!m || !m->loaded() || !knob_)
        return;
    const double fraction = knob_->x() / kTrackLength;
    const int frame = static_cast<int>(std::floor(m->totalFrames() * fraction));
    m->gotoAndPlay(frame < 1 ? 1 : frame);
    startTracking();
}

void Player::pause() {
    if (movieLoaded())
        movie()->stop();
}

void Player::resume() {
    if (movieLoaded())
        movie()->play();
}

void Player::updnbt_Clicked() {
    auto& stage = ctx_.platform.stage;
    auto panel = stage.item("panel_mc");
    auto updnbt = stage.item("panel_mc.updnbt");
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
    if (ctx_.state.pendingReturn == 0)
        return;
    ctx_.platform.loop.cancel(ctx_.state.pendingReturn);
    ctx_.state.pendingReturn = 0;
}

void Player::leavePlayerForBack() {
    auto& p = ctx_.platform;
    auto& state = ctx_.state;
    if (state.myTimer)
        state.myTimer->stop();
    cancelPendingReturn();
    if (state.loadert && state.loadert->onScreen()) {
        state.loadert->unload();
        state.loadert->remove();
    }
    if (state.loader && state.loader->onScreen()) {
        p.movies.stopAllSounds();
        state.loader->unload();
        stopTracking();
        state.loader->remove();
    }
    dragging_ = false;
    removeIfOnScreen(p.stage.item("panel_mc"));
    removeIfOnScreen(p.stage.item("back"));
    knob_.reset();
}

void Player::leavePlayerForHome() {
    auto& p = ctx_.platform;
    auto& state = ctx_.state;
    if (state.myTimer)
        state.myTimer->stop();
    cancelPendingReturn();
    removeIfOnScreen(p.stage.item("panel_mc"));
    if (state.loader && state.loader->onScreen()) {
        state.loader->remove();
        state.loader->unload();
        stopTracking();
    }
    if (state.loadert && state.loadert->onScreen())
        state.loadert->remove();
    // The standalone back button was put on top; left there it would stay over the main menu.
    removeIfOnScreen(p.stage.item("back"));
    dragging_ = false;
    knob_.reset();
}

}  // namespace miraty::lessons
