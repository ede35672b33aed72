#pragma once
// A list let go while still moving: it glides on, slowing down, within its scroll bounds, one
// step per display update, until it comes to rest, meets the bounds or its item goes.
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include "platform/item.h"

namespace miraty::platform::qt {

class QtGlide {
  public:
    // Slowest speed (parent units a second) that still moves; a slower let-go rests at once.
    static constexpr double kRestSpeed = 40;
    // Fastest start, however hard the flick.
    static constexpr double kTopSpeed = 6000;
    // The speed falls to 1/e of itself in this many seconds.
    static constexpr double kSlowdownSeconds = 0.3;

    // velocity in the item's parent's units a second.
    void start(QQuickItem* item, const Rect& bounds, QPointF velocity);
    void stop();
    bool moving() const;
    // Moves the item on by seconds of gliding.
    void step(double seconds);

  private:
    QPointer<QQuickItem> item_;
    Rect bounds_;
    QPointF velocity_;
};

// A position held within bounds (parent coordinates).
QPointF withinBounds(QPointF position, const Rect& bounds);

}  // namespace miraty::platform::qt
