/*
 * Turns mouse, touch and wheel events into handler calls, drags, scrolling, long presses and
 * swipes on stage items. Window positions become stage coordinates first, then pass through
 * press(), move() and release(), which share down_, ignored_, pressTarget_ and the drag samples.
 * The registry holds the handlers and the drag itself; this code decides which item is meant and
 * when. tap() runs the same press and release steps for a given control, without a hit test. A
 * press that is ignored stays so until its release.
 */
#include "platform/qt/stage/qt_pointer_input.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/qt/loop/guarded_call.h"
#include "platform/qt/stage/qt_item_registry.h"

namespace miraty::platform::qt {
namespace {

// The right and bottom edges are outside: at width 100, x = 0 is in and x = 100 is not, so
// neighbours that touch never both claim a point. An item without size contains nothing.
bool insideOwnBounds(QQuickItem* item, QPointF local) {
    return item->width() > 0 && item->height() > 0 && local.x() >= 0 && local.y() >= 0 &&
           local.x() < item->width() && local.y() < item->height();
}

// Children from the topmost down (higher z first, later siblings first among equal z).
std::vector<QQuickItem*> topmostFirst(QQuickItem* item) {
    std::vector<QQuickItem*> children;
    const QList<QQuickItem*> list = item->childItems();
    children.assign(list.begin(), list.end());
    // Sorted upwards and then reversed, because a stable downward sort would leave equal z in
    // sibling order. A, B, C with z 0, 1, 0 become A, C, B and then B, C, A.
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    std::reverse(children.begin(), children.end());
    return children;
}

// Whether the point lies on the item or on anything drawn inside it.
bool covers(QQuickItem* item, QQuickItem* root, QPointF stagePoint) {
    if (!item->isVisible())
        return false;
    const QPointF local = item->mapFromItem(root, stagePoint);
    const bool inside = insideOwnBounds(item, local);
    if (inside)
        return true;
    // What lies outside a clipping item's bounds is not drawn, so its children need no look.
    if (item->clip())
        return false;
    for (QQuickItem* child : item->childItems())
        if (covers(child, root, stagePoint))
            return true;
    return false;
}

// Topmost visible item under a stage point that is wanted (has handlers, scrolls).
QQuickItem* topmostUnder(QQuickItem* item, QQuickItem* root, QPointF stagePoint,
                         const std::function<bool(QQuickItem*)>& wanted) {
    if (!item->isVisible())
        return nullptr;
    const QPointF local = item->mapFromItem(root, stagePoint);
    if (item->clip() && !insideOwnBounds(item, local))
        return nullptr;
    // Children come before the item itself, so a control inside another one wins. A child that is
    // not wanted does not block: the search goes on to what lies beneath it.
    for (QQuickItem* child : topmostFirst(item))
        if (QQuickItem* found = topmostUnder(child, root, stagePoint, wanted))
            return found;
    // A holder without a size of its own is still hit through the things drawn inside it.
    if (wanted(item) && covers(item, root, stagePoint))
        return item;
    return nullptr;
}

}  // namespace

QtPointerInput::QtPointerInput(QtItemRegistry& registry, std::function<QQuickItem*()> stageRoot,
                               std::function<QPointF(QPointF)> windowToStage,
                               std::function<std::int64_t()> nowMs)
    : registry_(registry),
      stageRoot_(std::move(stageRoot)),
      windowToStage_(std::move(windowToStage)),
      nowMs_(std::move(nowMs)) {}

// A press still held must not act on the new screen: dropping the target and ignoring the rest of
// the press keeps its release, drag and long press from reaching anything.
void QtPointerInput::screenChanged() {
    screenShownAt_ = nowMs_();
    screenShown_ = true;
    if (down_)
        ignored_ = true;  // began on the screen that is gone
    pressTarget_ = nullptr;
}

std::int64_t QtPointerInput::settleRemainingMs() const {
    if (!screenShown_)
        return 0;
    // With a screen shown at 1000 ms, the answer at 1100 ms is kSettleMs - 100, and it stays 0
    // once the time is over.
    return std::max<std::int64_t>(0, screenShownAt_ + kSettleMs - nowMs_());
}

QQuickItem* QtPointerInput::hitTest(QPointF stagePoint) const {
    QQuickItem* root = stageRoot_();
    if (!root)
        return nullptr;
    return topmostUnder(root, root, stagePoint,
                        [this](QQuickItem* item) { return registry_.hasHandlers(item); });
}

// Movement beyond the threshold in either direction counts as a swipe, but only a mostly
// horizontal one gets 1 (to the right) or -1 (to the left). A vertical or exactly diagonal swipe
// gives 0 with isSwipe true, and its handlers are called with that 0.
int QtPointerInput::swipeDirection(QPointF from, QPointF to, bool* isSwipe) {
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    *isSwipe = std::abs(dx) > kSwipeThreshold || std::abs(dy) > kSwipeThreshold;
    if (!*isSwipe || std::abs(dx) <= std::abs(dy))
        return 0;
    return dx > 0 ? 1 : -1;
}

// Returns false on each path, so events are watched here but not kept from their usual receivers.
bool QtPointerInput::handle(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Mouse events made up from touches were handled as touches already.
            if (e->pointingDevice() &&
                e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen)
                return false;
            const QPointF p = windowToStage_(e->position());
            if (event->type() == QEvent::MouseButtonPress) {
                if (e->button() == Qt::LeftButton)
                    press(p);
            } else if (event->type() == QEvent::MouseMove) {
                move(p);
            } else if (e->button() == Qt::LeftButton) {
                release(p);
            }
            return false;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* e = static_cast<QTouchEvent*>(event);
            if (e->points().isEmpty())
                return false;
            // Only the first touch point is followed.
            const QPointF p = windowToStage_(e->points().first().position());
            if (event->type() == QEvent::TouchBegin) {
                press(p);
            } else if (event->type() == QEvent::TouchUpdate) {
                move(p);
            } else {
                release(p);
            }
            return false;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            const QPointF p = windowToStage_(e->position());
            // A touchpad tells pixels, a wheel eighths of a degree (120 a notch).
            const QPointF pixels = windowToStage_(e->position() + QPointF(e->pixelDelta())) - p;
            // Pixels are the difference of two mapped points, so the window's offset cancels out
            // and its scale remains. An angle of 240 makes 2 notches, used only when no pixels are
            // told.
            wheel(p, QPointF(e->angleDelta()) / 120.0,
                  e->pixelDelta().isNull() ? QPointF() : pixels);
            return false;
        }
        default:
            return false;
    }
}

void QtPointerInput::wheel(QPointF p, QPointF notches, QPointF pixels) {
    QQuickItem* root = stageRoot_();
    const auto scrolls = [this](QQuickItem* item) {
        return registry_.scrollBounds(item).has_value();
    };
    QQuickItem* list = root ? topmostUnder(root, root, p, scrolls) : nullptr;
    if (!list || registry_.dragging())
        return;
    QPointF delta = pixels.isNull() ? notches * kWheelStep : pixels;
    // The same difference of two points turns the stage delta into the units of the list's parent,
    // as scrollBy() expects.
    if (QQuickItem* parent = list->parentItem())
        delta = parent->mapFromItem(root, p + delta) - parent->mapFromItem(root, p);
    registry_.scrollBy(list, delta);
}

void QtPointerInput::sampleDrag() {
    QQuickItem* item = registry_.draggedItem();
    // Only scrolling items are sampled; any other drag ends with no velocity.
    if (!item || !registry_.scrollBounds(item))
        return;
    const std::int64_t now = nowMs_();
    dragSamples_.push_back({now, item->position()});
    // Old samples go, but two are kept; dragVelocity() checks their age again.
    while (dragSamples_.size() > 2 && dragSamples_.front().ms < now - kFlickMs)
        dragSamples_.pop_front();
}

QPointF QtPointerInput::dragVelocity() const {
    if (dragSamples_.size() < 2)
        return {};
    const std::int64_t now = nowMs_();
    // the oldest sample still within the flick's time
    auto first = dragSamples_.begin();
    while (first != dragSamples_.end() && first->ms < now - kFlickMs)
        ++first;
    if (first == dragSamples_.end())
        return {};
    const DragSample& last = dragSamples_.back();
    // A list that went from 300 to 260 in 40 ms has -40 / 0.04 = -1000 units a second. After a
    // pause longer than kFlickMs only the sample taken at release is left, so the time is 0 and
    // the list stays put.
    const double seconds = static_cast<double>(last.ms - first->ms) / 1000.0;
    if (seconds <= 0)
        return {};
    return (last.position - first->position) / seconds;
}

void QtPointerInput::press(QPointF p) {
    down_ = true;
    pressPoint_ = p;
    last_ = p;
    pressTarget_ = nullptr;
    dragSamples_.clear();
    // Comes before the settling check, so even an ignored press halts a gliding list.
    registry_.stopGlide();
    ignored_ = settleRemainingMs() > 0;
    if (ignored_)
        return;
    pressOn(hitTest(p), p);
    // Armed after the press handlers ran: if one of them changed the screen, the target is gone
    // and no timer starts.
    armLongPress();
}

// The target is stored before its handlers run, so that a screenChanged() from inside them can
// still clear it.
void QtPointerInput::pressOn(QQuickItem* target, QPointF p) {
    longPressed_ = false;
    pressTarget_ = target;
    if (pressTarget_)
        registry_.dispatch(pressTarget_, PointerKind::Press, {p.x(), p.y()});
    sampleDrag();  // where a drag the press began starts
}

void QtPointerInput::tap(QQuickItem* target, QPointF p) {
    if (!target)
        return;
    disarmLongPress();
    // The press handlers may destroy the control; the guard is then null and no release or click
    // is sent.
    QPointer<QQuickItem> guard(target);
    down_ = true;
    ignored_ = false;
    pressPoint_ = p;
    last_ = p;
    dragSamples_.clear();
    registry_.stopGlide();
    pressOn(target, p);
    // A finger still down at this moment loses its press: its later release finds down_ false and
    // does nothing.
    down_ = false;
    // Press and release are at the same point, so a tap never counts as a swipe.
    releaseOn(guard, p, false);
}

void QtPointerInput::armLongPress() {
    disarmLongPress();
    if (!pressTarget_ || !longPress_.after)
        return;
    longPressTimer_ = longPress_.after(kLongPressMs, [this] {
        // The timer has fired, so its id is forgotten and disarmLongPress() will not cancel it
        // later.
        longPressTimer_ = 0;
        if (!down_ || ignored_ || !pressTarget_ || registry_.dragging())
            return;
        bool moved = false;
        // Only the distance matters here: a finger that has gone beyond the swipe threshold is not
        // holding.
        swipeDirection(pressPoint_, last_, &moved);
        if (moved)
            return;
        longPressed_ = true;
        if (longPress_.action)
            longPress_.action(pressTarget_);
    });
}

void QtPointerInput::disarmLongPress() {
    // An id of 0 means that no timer is running.
    if (longPressTimer_ != 0 && longPress_.cancel)
        longPress_.cancel(longPressTimer_);
    longPressTimer_ = 0;
}

void QtPointerInput::move(QPointF p) {
    // Kept up to date even without a drag, as the long press measures its distance from it.
    last_ = p;
    if (down_ && !ignored_ && registry_.dragging()) {
        registry_.dragTo(p, stageRoot_());
        sampleDrag();
    }
}

void QtPointerInput::release(QPointF p) {
    if (!down_)
        return;
    down_ = false;
    last_ = p;
    disarmLongPress();
    if (ignored_) {
        ignored_ = false;
        return;
    }
    // A long press said the control's name: its release presses nothing.
    releaseOn(nullptr, p, !longPressed_);
    longPressed_ = false;
}

// With hit the target is looked up at p, otherwise releasedOn is used, which may be null. Release
// goes out before Click, and swipes come last.
void QtPointerInput::releaseOn(QQuickItem* releasedOn, QPointF p, bool hit) {
    QPointer<QQuickItem> target = releasedOn;
    QPointer<QQuickItem> dragged;
    if (registry_.dragging()) {
        dragged = registry_.draggedItem();
        // The last move and sample need the drag still in progress, so they come before
        // stopDrag(); the velocity is read before the samples are cleared.
        registry_.dragTo(p, stageRoot_());
        sampleDrag();
        const QPointF velocity = dragVelocity();
        registry_.stopDrag(nullptr);
        registry_.startGlide(dragged, velocity);
    }
    dragSamples_.clear();
    // Looked up after the final move, so the dragged object counts where it ended up.
    if (hit)
        target = hitTest(p);
    const PointerEvent event{p.x(), p.y()};
    if (target)
        registry_.dispatch(target, PointerKind::Release, event);
    // The release that ends a drag also reaches the dragged object, wherever it happens.
    if (dragged && dragged != target)
        registry_.dispatch(dragged, PointerKind::Release, event);
    // Needs press and release on the same item. A release handler that changed the screen has
    // cleared pressTarget_, so no click follows on the old one.
    if (target && target == pressTarget_)
        registry_.dispatch(target, PointerKind::Click, event);
    pressTarget_ = nullptr;

    bool isSwipe = false;
    // Measured from the press point whatever was hit, so a long slide within one wide control
    // gives both a click and a swipe.
    const int direction = swipeDirection(pressPoint_, p, &isSwipe);
    if (!isSwipe)
        return;
    for (const auto& h : swipes_.snapshot())
        callGuarded("input", "swipe handler", h, direction);
}

void QtPointerInput::onSwipe(const std::string& key, std::function<void(int)> handler) {
    swipes_.attach(key, std::move(handler));
}

void QtPointerInput::detachSwipe(const std::string& key) {
    swipes_.detach(key);
}

}  // namespace miraty::platform::qt
