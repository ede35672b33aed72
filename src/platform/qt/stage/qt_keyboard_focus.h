#pragma once
// The keyboard, a switch and a screen reader on the stage. The controls of the shown screen
// (every visible object with pointer handlers whose middle lies on the stage, inside whatever
// clips it, and that no other control lies over whole) are taken in the order a Persian reader reads them: rows from the top down, each
// row from the right. Tab, Down and Left move the focus forward, Shift+Tab, Up and Right back
// (on a scrolling list Up and Down scroll it);
// Enter and Space press the focused control as a tap at its middle does; the "say" key (F1)
// says its name. The focused control shows a ring of white between two dark ones, which stands
// out at least 3:1 against any colour around it. A screen reader's press action of a control
// is the same tap. With automatic speech the focused control's name is said as the focus
// reaches it.
//
// A control's name is the accessible name of the control or, when it has none, of the first
// thing inside it that has one (a planet's clip inside its holder).
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <functional>
#include <string>
#include <vector>

#include "platform/stage.h"

class QQmlEngine;

namespace miraty::platform {
class Speech;
}

namespace miraty::platform::qt {

class QtItemRegistry;
class QtPointerInput;

// Runs an action when a signal it is connected to by name comes (a QML attached object's).
class PressRelay : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    std::function<void()> action;
  public slots:
    void run() {
        if (action)
            action();
    }
};

class QtKeyboardFocus : public QObject {
    Q_OBJECT
  public:
    // Ring width of each of its three bands, in stage units.
    static constexpr double kRingBand = 3;
    // How far Up and Down move a focused scrolling list, in its parent's units.
    static constexpr double kScrollStep = 240;

    QtKeyboardFocus(QtItemRegistry& registry, QtPointerInput& input, QQuickItem* stageRoot,
                    QQmlEngine& engine);

    void setSpeech(platform::Speech* speech) { speech_ = speech; }

    // The controls a pupil can reach now, in reading order.
    std::vector<QQuickItem*> controls() const;
    QQuickItem* focused() const { return focused_.data(); }
    // Moves the focus to a control (nullptr: none) and shows the ring around it.
    void focus(QQuickItem* control);
    // The same, saying first what comes before the control's name.
    void focus(QQuickItem* control, const std::string& before);
    // A key the app's handlers left to the stage; true when it moved the focus or pressed.
    bool handleKey(Key key);
    // Presses a control as a tap at its middle.
    void press(QQuickItem* control);
    // A new screen was shown and set up: when the keyboard was in use, the focus goes to its
    // first control. With automatic speech the screen's `instruction` (a string property of
    // its root, when it has one) is said, then the focused control's name.
    void screenChanged(QQuickItem* screen);
    // Keeps the ring on its control as that moves (once per display update).
    void follow();
    bool ringOutOfPlace() const;
    QQuickItem* ring() const { return ring_.data(); }

    // A control got its first pointer handler: a screen reader's press of it taps it.
    void controlWired(QQuickItem* control);
    // The accessible name of a control (see above), empty when none.
    static std::string nameOf(QQuickItem* control);
    // The object a screen reader knows a control by: the control or the first thing inside it
    // with an accessible name; nullptr when none.
    static QQuickItem* accessibleOf(QQuickItem* control);
    // The control's drawn rectangle in stage coordinates.
    QRectF boundsOnStage(QQuickItem* control) const;

  private:
    void step(int by);
    void placeRing();

    QtItemRegistry& registry_;
    QtPointerInput& input_;
    QQuickItem* stageRoot_;
    platform::Speech* speech_ = nullptr;
    QPointer<QQuickItem> focused_;
    QPointer<QQuickItem> ring_;
    bool keyboardUsed_ = false;
};

}  // namespace miraty::platform::qt
