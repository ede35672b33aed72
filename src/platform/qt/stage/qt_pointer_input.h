#pragma once
// Pointer input of the stage window: mouse and touch press-move-release, turned into item
// presses, releases and clicks (topmost visible object with handlers under the point), drags
// and horizontal swipes; the wheel and flicks scroll the lists that scroll (a drag of one let
// go while moving glides on). A tap acts on the screen it began on only: a press that began before
// the shown screen came, or one within kSettleMs of a screen change, does nothing (the second
// tap of a double tap must not act on the screen the first one opened). A press held still
// for kLongPressMs on a control is a long press: the control's name is said and the release
// presses nothing.
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/loop/keyed_handlers.h"

namespace miraty::platform::qt {

class QtItemRegistry;

class QtPointerInput {
  public:
    // Movement (stage units) beyond which a press-move-release is a swipe.
    static constexpr double kSwipeThreshold = 40;
    // Presses this soon (ms of the event loop's clock) after a screen change do nothing.
    static constexpr std::int64_t kSettleMs = 300;
    // A list let go moves on at the speed of its last kFlickMs of dragging (none when the
    // finger rested that long before letting go).
    static constexpr std::int64_t kFlickMs = 100;
    // Stage units a list moves for one notch of a mouse wheel.
    static constexpr double kWheelStep = 60;
    // A press held this long without moving says the control's name instead of pressing it.
    static constexpr int kLongPressMs = 700;

    // What a long press does, and the one-shot timer it is measured with.
    struct LongPress {
        std::function<void(QQuickItem*)> action;
        std::function<std::uint64_t(int ms, std::function<void()>)> after;
        std::function<void(std::uint64_t)> cancel;
    };

    QtPointerInput(QtItemRegistry& registry, std::function<QQuickItem*()> stageRoot,
                   std::function<QPointF(QPointF)> windowToStage,
                   std::function<std::int64_t()> nowMs);

    // The stage showed another screen.
    void screenChanged();
    // Milliseconds until a press counts again (0 when it does now).
    std::int64_t settleRemainingMs() const;

    // Handles a window event; true when it was a pointer event that the stage consumed.
    bool handle(QEvent* event);

    void setLongPress(LongPress longPress) { longPress_ = std::move(longPress); }
    // A tap on target at a stage point, as a finger's press and release there (a keyboard's or
    // a screen reader's press of the control): no hit test, no settling time.
    void tap(QQuickItem* target, QPointF stagePoint);

    void onSwipe(const std::string& key, std::function<void(int)> handler);
    void detachSwipe(const std::string& key);
    QPointF lastPointer() const { return last_; }
    // The item whose coordinates are stage coordinates.
    QQuickItem* stageRoot() const { return stageRoot_(); }

    // Topmost visible object with handlers under a stage point.
    QQuickItem* hitTest(QPointF stagePoint) const;

    // Swipe direction of a press-release movement (+1 right, -1 left, 0 vertical); isSwipe
    // tells whether the movement went beyond kSwipeThreshold at all.
    static int swipeDirection(QPointF from, QPointF to, bool* isSwipe);

  private:
    void press(QPointF stagePoint);
    void pressOn(QQuickItem* target, QPointF stagePoint);
    void move(QPointF stagePoint);
    void release(QPointF stagePoint);
    // The release's target: releasedOn, or with hit the one under the point after the drag.
    void releaseOn(QQuickItem* releasedOn, QPointF stagePoint, bool hit);
    void armLongPress();
    void disarmLongPress();
    void wheel(QPointF stagePoint, QPointF notches, QPointF pixels);
    // Where the dragged item was at the moves of the last kFlickMs, for the flick's speed.
    void sampleDrag();
    QPointF dragVelocity() const;

    QtItemRegistry& registry_;
    std::function<QQuickItem*()> stageRoot_;
    std::function<QPointF(QPointF)> windowToStage_;
    std::function<std::int64_t()> nowMs_;
    std::int64_t screenShownAt_ = 0;
    bool screenShown_ = false;
    bool ignored_ = false;  // the current press does nothing
    KeyedHandlers<std::function<void(int)>> swipes_;
    bool down_ = false;
    QPointF pressPoint_;
    QPointF last_;
    QPointer<QQuickItem> pressTarget_;
    struct DragSample {
        std::int64_t ms;
        QPointF position;
    };
    std::deque<DragSample> dragSamples_;
    LongPress longPress_;
    std::uint64_t longPressTimer_ = 0;
    bool longPressed_ = false;  // the current press was a long press
};

}  // namespace miraty::platform::qt
