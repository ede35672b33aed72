/*
 * Turns calls in stage or window coordinates into Qt events for the stage window, so that items
 * get them through Qt Quick's own delivery. A named item is first resolved to a stage point, which
 * is converted to window coordinates and sent as mouse or touch input according to kind_. Each
 * event is followed by a run of the event loop, so its queued effects are handled before the call
 * returns. Taps, strokes and named presses settle first, while moves and releases do not. Wheel
 * and key input ignore kind_.
 */
#include "window_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/movie_displays/hosted_movie_view.h"
#include "platform/qt/movie_displays/movie_view.h"
#include "platform/qt/stage/qt_item.h"

namespace miraty::test {

namespace {

// The centres of named items in the movies shown on the stage, topmost movie last.
using Centres = std::function<std::optional<QPointF>(const std::string&)>;
// Walks the item tree depth first, a parent before its children, and skips everything below an
// invisible item. The two view classes are reduced to one function type here. The stored functions
// hold plain pointers to the views, so the list must not outlive them.
void movieViews(QQuickItem* item, std::vector<std::pair<QQuickItem*, Centres>>& out) {
    if (!item->isVisible())
        return;
    if (auto* view = qobject_cast<platform::qt::MovieView*>(item))
        out.emplace_back(view, [view](const std::string& name) { return view->centreOf(name); });
    if (auto* view = qobject_cast<platform::qt::HostedMovieView*>(item))
        out.emplace_back(view, [view](const std::string& name) { return view->centreOf(name); });
    for (QQuickItem* child : item->childItems())
        movieViews(child, out);
}

}  // namespace

std::optional<QPointF> WindowInput::centreOf(const std::string& name) {
    platform::ItemPtr item = stage().item(name);
    QQuickItem* quick = platform::qt::quickItemOf(item.get());
    // An item of the stage takes precedence over a movie's item with the same name. One that
    // exists but is not on the stage does not end the search: the movies are tried next.
    if (quick && stage().isOnStage(quick))
        return stage().stageCentreOf(quick);
    return centreInMovies(name);
}

std::optional<QPointF> WindowInput::centreInMovies(const std::string& name) {
    // A movie's items live in its own scene: the point is the one of the app's window over the
    // item, so input sent there goes through the movie's view like a finger's.
    std::vector<std::pair<QQuickItem*, Centres>> views;
    movieViews(stage().window()->contentItem(), views);
    // Going backwards tries the topmost movie first, so its item wins when several movies have the
    // name. The stage check is made on the movie's view, as the item itself belongs to another
    // scene.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (const auto at = it->second(name); at && stage().isOnStage(it->first))
            return stage().windowToStage(*at);
    return std::nullopt;
}

void WindowInput::sendMouse(int type, QPointF windowPoint) {
    QQuickWindow* window = stage().window();
    const QPointF local = windowPoint;
    const auto eventType = static_cast<QEvent::Type>(type);
    // Qt expects button() to name the button that changed, which is none for a move, and buttons()
    // to give the state after the event. A move therefore counts as a drag with the left button
    // held, and a release leaves none held.
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, local, local, window->mapToGlobal(local), button, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
    loop().processEvents();
}

void WindowInput::sendTouch(int mouseType, QPointF windowPoint) {
    // One finger on a touch screen the window system knows, as a device delivers it.
    static QPointingDevice* const touchScreen = QTest::createTouchDevice();
    QQuickWindow* window = stage().window();
    // Touch points are whole pixels here, unlike mouse points: (10.6, 20.4) is sent as (11, 20).
    const QPoint local = windowPoint.toPoint();
    {
        // The sequence sends its event when it is destroyed, so the block must close before the
        // loop runs. Press, move and release all use point 0, which makes them one finger across
        // separate calls.
        QTest::QTouchEventSequence touch = QTest::touchEvent(window, touchScreen);
        if (mouseType == QEvent::MouseButtonPress) {
            touch.press(0, local, window);
        } else if (mouseType == QEvent::MouseButtonRelease) {
            touch.release(0, local, window);
        } else {
            touch.move(0, local, window);
        }
    }  // sent here
    loop().processEvents();
}

void WindowInput::sendPointer(int mouseType, QPointF stagePoint) {
    sendWindowPointer(mouseType, stage().stageToWindow(stagePoint));
}

void WindowInput::sendWindowPointer(int mouseType, QPointF windowPoint) {
    if (kind_ == InputKind::Touch) {
        sendTouch(mouseType, windowPoint);
    } else {
        sendMouse(mouseType, windowPoint);
    }
}

void WindowInput::tapWindowAt(QPointF windowPoint) {
    settle();
    sendWindowPointer(QEvent::MouseButtonPress, windowPoint);
    sendWindowPointer(QEvent::MouseButtonRelease, windowPoint);
}

void WindowInput::strokeWindow(QPointF from, QPointF to) {
    settle();
    sendWindowPointer(QEvent::MouseButtonPress, from);
    // From (0, 0) to (100, 50) the moves go to (20, 10), (40, 20) and so on up to (100, 50), so
    // the release happens where the last move ended.
    for (int step = 1; step <= 5; ++step)
        sendWindowPointer(QEvent::MouseMove, from + (to - from) * (step / 5.0));
    sendWindowPointer(QEvent::MouseButtonRelease, to);
}

void WindowInput::settle() {
    if (const std::int64_t wait = stage().pointerInput().settleRemainingMs(); wait > 0)
        loop().advance(static_cast<int>(wait));
}

void WindowInput::pressAt(QPointF p) {
    settle();
    pressNowAt(p);
}

void WindowInput::pressNowAt(QPointF p) {
    sendPointer(QEvent::MouseButtonPress, p);
}

void WindowInput::moveTo(QPointF p) {
    sendPointer(QEvent::MouseMove, p);
}

void WindowInput::releaseAt(QPointF p) {
    sendPointer(QEvent::MouseButtonRelease, p);
}

bool WindowInput::press(const std::string& name, double dx, double dy) {
    settle();  // first: what is on screen may move meanwhile
    // When the name is not found no event is sent, though settle() may already have advanced the
    // clock.
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    pressNowAt(*centre + QPointF(dx, dy));
    return true;
}

bool WindowInput::release(const std::string& name, double dx, double dy) {
    // The centre is looked up afresh, so if the item has moved since the press, the release
    // follows it to its new place.
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    releaseAt(*centre + QPointF(dx, dy));
    return true;
}

bool WindowInput::tap(const std::string& name, double dx, double dy) {
    settle();  // first: what is on screen may move meanwhile
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    // The point is worked out once: the release goes where the press went, even if the press moves
    // or hides the item.
    const QPointF at = *centre + QPointF(dx, dy);
    pressNowAt(at);
    releaseAt(at);
    return true;
}

void WindowInput::wheel(QPointF stagePoint, double notches) {
    QQuickWindow* window = stage().window();
    const QPointF local = stage().stageToWindow(stagePoint);
    // Qt counts a wheel in eighths of a degree, 120 for a usual notch: 2 notches give 240 and -0.5
    // gives -60. The pixel delta stays empty, as for a plain mouse wheel.
    QWheelEvent event(local, window->mapToGlobal(local), QPoint(),
                      QPoint(0, static_cast<int>(notches * 120)), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    loop().processEvents();
}

void WindowInput::backKey() {
    QQuickWindow* window = stage().window();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
    loop().processEvents();
}

void WindowInput::swipe(int direction) {
    const QPointF from(platform::qt::QtStage::kWidth / 2, platform::qt::QtStage::kHeight / 2);
    // Four steps of 50 make 200 stage units from the centre: to the right for 1, to the left for
    // -1, downwards for 0.
    const QPointF step = direction == 0 ? QPointF(0, 50) : QPointF(50.0 * direction, 0);
    pressAt(from);
    for (int i = 1; i <= 4; ++i)
        moveTo(from + step * i);
    releaseAt(from + step * 4);
}

}  // namespace miraty::test
