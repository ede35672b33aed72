/*
 * Moves a released list a little further on each step() while its velocity decays, until it is
 * slower than kRestSpeed. start() replaces any earlier glide, and a deleted item ends it through
 * the weak pointer.
 */
#include "platform/qt/stage/qt_glide.h"

#include <algorithm>
#include <cmath>

namespace miraty::platform::qt {

QPointF withinBounds(QPointF position, const Rect& bounds) {
    // A negative size counts as 0, since std::clamp needs an upper limit that is not below the
    // lower one.
    return {std::clamp(position.x(), bounds.x, bounds.x + std::max(0.0, bounds.width)),
            std::clamp(position.y(), bounds.y, bounds.y + std::max(0.0, bounds.height))};
}

void QtGlide::start(QQuickItem* item, const Rect& bounds, QPointF velocity) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (!item || speed < kRestSpeed) {
        stop();
        return;
    }
    item_ = item;
    bounds_ = bounds;
    // Scaled as a whole to keep the direction: (8000, 6000) has speed 10000 and becomes (4800,
    // 3600).
    velocity_ = speed > kTopSpeed ? velocity * (kTopSpeed / speed) : velocity;
}

void QtGlide::stop() {
    item_ = nullptr;
    velocity_ = {};
}

bool QtGlide::moving() const {
    return item_ != nullptr;
}

void QtGlide::step(double seconds) {
    if (!item_)
        return;
    const QPointF from = item_->position();
    const QPointF to = withinBounds(from + velocity_ * seconds, bounds_);
    item_->setPosition(to);
    // Against a bound the list stops along that axis.
    if (to.x() != from.x() + velocity_.x() * seconds)
        velocity_.setX(0);
    // Checked per axis, so a diagonal glide that meets a side still runs on up or down.
    if (to.y() != from.y() + velocity_.y() * seconds)
        velocity_.setY(0);
    velocity_ *= std::exp(-seconds / kSlowdownSeconds);
    if (std::hypot(velocity_.x(), velocity_.y()) < kRestSpeed)
        stop();
}

}  // namespace miraty::platform::qt
