/*
 * Turns display updates into movie frames with a running sum instead of a timer. Each update adds
 * frameRate_ to accumulated_, and each displayRate taken off it enters one frame. Frame changes go
 * through enterFrame(), which resets updatesSinceEntered_, signals the change and starts the
 * frame's sounds.
 */
#include "platform/qt/movies/movie_item.h"

#include <algorithm>

#include "platform/qt/movies/movie_sound.h"

namespace miraty::platform::qt {

MovieItem::MovieItem(QQuickItem* parent) : QQuickItem(parent) {}

void MovieItem::setTotalFrames(int total) {
    total = std::max(1, total);
    if (total == total_)
        return;
    total_ = total;
    emit totalFramesChanged();
    if (current_ > total_)
        enterFrame(total_);
}

void MovieItem::setFrameRate(double rate) {
    // Written as !(rate > 0) so that NaN is refused too.
    if (!(rate > 0) || rate > 1000 || rate == frameRate_)
        return;
    frameRate_ = rate;
    emit frameRateChanged();
}

void MovieItem::setPlaying(bool playing) {
    if (playing == playing_)
        return;
    playing_ = playing;
    // A resumed movie waits a full frame's time; play() on a movie already playing returns above
    // and keeps the sum.
    accumulated_ = 0;
    emit playingChanged();
}

void MovieItem::play() {
    setPlaying(true);
}

void MovieItem::stop() {
    setPlaying(false);
}

void MovieItem::gotoAndPlay(int frame) {
    enterFrame(std::clamp(frame, 1, total_));
    setPlaying(true);
}

void MovieItem::gotoAndStop(int frame) {
    enterFrame(std::clamp(frame, 1, total_));
    setPlaying(false);
}

// current_ is already 1 in a new movie, so no change is signalled, but the sounds of frame 1 still
// start.
void MovieItem::begin() {
    enterFrame(1);
}

void MovieItem::displayUpdate(int displayRate) {
    // The last frame is shown for at least one whole update before the movie loops, so the
    // host's handlers of that update see it (a player stops lesson movies there).
    const bool lastShown = updatesSinceEntered_ > 0;
    ++updatesSinceEntered_;
    if (!playing_ || displayRate <= 0)
        return;
    // At 24 frames on 60 updates the sum goes 24, 48, 72: the third update enters a frame and
    // leaves 12, then 36, 60 enters the next after two.
    accumulated_ += frameRate_;
    // playing_ is tested again because a handler of currentFrameChanged may call stop().
    while (playing_ && accumulated_ >= displayRate) {
        if (current_ >= total_ && (!lastShown || updatesSinceEntered_ == 0))
            break;
        accumulated_ -= displayRate;
        enterFrame(current_ >= total_ ? 1 : current_ + 1);
    }
}

int MovieItem::idleUpdates(int displayRate, int most) const {
    if (displayRate <= 0)
        return 0;
    if (!playing_)
        return updatesSinceEntered_ == 0 ? 0 : most;
    if (current_ >= total_)
        return 0;
    // The same sums as displayUpdate's, so the update that enters the next frame is not missed.
    double accumulated = accumulated_;
    int idle = 0;
    // From a sum of 0 at 24 and 60, two updates are idle, as the third would reach 72.
    while (idle < most && accumulated + frameRate_ < displayRate) {
        accumulated += frameRate_;
        ++idle;
    }
    return idle;
}

void MovieItem::enterFrame(int frame) {
    updatesSinceEntered_ = 0;
    if (frame != current_) {
        current_ = frame;
        emit currentFrameChanged();
    }
    // Compared with current_, not frame, since a handler of the signal may have moved the movie
    // on.
    for (MovieSound* sound : sounds())
        if (sound->frame() == current_)
            sound->play();
}

QList<MovieSound*> MovieItem::sounds() const {
    return findChildren<MovieSound*>();
}

void MovieItem::stopSounds() {
    for (MovieSound* sound : sounds())
        sound->stop();
}

int MovieItem::playingSounds() const {
    const auto all = sounds();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [](MovieSound* s) { return s->playing(); }));
}

}  // namespace miraty::platform::qt
