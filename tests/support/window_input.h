#pragma once
// Input sent to the stage window through its real event path, for the test drivers: mouse
// presses, moves and releases at named items or stage points, the hardware back key, swipes.
// A driver derives from it and answers which stage and event loop it drives.
#include <QPointF>
#include <optional>
#include <string>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::test {

// Which kind of pointer the input comes from.
enum class InputKind { Mouse, Touch };

class WindowInput {
  public:
    virtual ~WindowInput() = default;
    void setInputKind(InputKind kind) { kind_ = kind; }
    InputKind inputKind() const { return kind_; }
    virtual platform::qt::QtStage& stage() = 0;
    virtual platform::qt::QtEventLoop& loop() = 0;

    // Pointer input at a named item (dotted names as Stage::item), offset in stage units from
    // the item's centre. False when there is no such item on screen.
    bool tap(const std::string& name, double dx = 0, double dy = 0);
    bool press(const std::string& name, double dx = 0, double dy = 0);
    bool release(const std::string& name, double dx = 0, double dy = 0);
    // Pointer input at stage coordinates. A press first lets the manual clock run out the
    // time after a screen change in which presses do nothing, as a person's next tap would;
    // pressNowAt() presses at once.
    void pressAt(QPointF stagePoint);
    void pressNowAt(QPointF stagePoint);
    // Lets the manual clock run out the time after a screen change in which presses do nothing.
    void settle();
    // A press and release at a point of the window (its own coordinates, as the window system
    // delivers them), wherever the stage lies on it; settles first.
    void tapWindowAt(QPointF windowPoint);
    // A press at one window point, a movement in five steps and a release at another; settles
    // first.
    void strokeWindow(QPointF from, QPointF to);
    void moveTo(QPointF stagePoint);
    void releaseAt(QPointF stagePoint);
    // Turns a mouse wheel over a stage point by notches (positive: away from the user, which
    // scrolls towards the top).
    void wheel(QPointF stagePoint, double notches);
    // The hardware back key (Escape) through the window.
    void backKey();
    // A finger movement across the middle of the screen: +1 towards the right, -1 towards the
    // left, 0 a vertical movement.
    void swipe(int direction);
    // Stage position of a named item's centre, when it is on screen.
    std::optional<QPointF> centreOf(const std::string& name);
    // Stage position of the centre of a named item inside a movie shown on the stage.
    std::optional<QPointF> centreInMovies(const std::string& name);

  private:
    void sendPointer(int mouseType, QPointF stagePoint);
    void sendWindowPointer(int mouseType, QPointF windowPoint);
    void sendMouse(int type, QPointF windowPoint);
    void sendTouch(int mouseType, QPointF windowPoint);

    InputKind kind_ = InputKind::Mouse;
};

}  // namespace miraty::test
