/*
 * Sends key events to the app's window, looks up accessible objects through Qt, and measures
 * colour contrast for the access tests. Keys and pictures both go through the stage's window, and
 * the app gets a turn first: events after a key, one display update before a grab.
 */
#include "access/access_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <cmath>
#include <functional>

#include "platform/qt/stage/qt_keyboard_focus.h"

namespace miraty::test {

void sendKey(AppFixture& app, int qtKey, Qt::KeyboardModifiers modifiers) {
    QWindow* window = app.stage().window();
    QKeyEvent down(QEvent::KeyPress, qtKey, modifiers);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers);
    QCoreApplication::sendEvent(window, &up);
    app.processEvents();
}

QAccessibleInterface* accessibleOf(QQuickItem* control) {
    QQuickItem* known = platform::qt::QtKeyboardFocus::accessibleOf(control);
    return known ? QAccessible::queryAccessibleInterface(known) : nullptr;
}

std::vector<QAccessibleInterface*> accessibleTree(AppFixture& app) {
    std::vector<QAccessibleInterface*> all;
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* at,
                                                                int depth) {
        // The depth bound ends the walk even if a tree loops back on itself, and the null check
        // keeps null children out of the list.
        if (!at || depth > 64)
            return;
        all.push_back(at);
        for (int i = 0; i < at->childCount(); ++i)
            visit(at->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(app.stage().window()), 0);
    return all;
}

bool persian(const QString& text) {
    // One character from U+0600 to U+06FF is enough, so mixed text passes and empty text does not.
    for (QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    return false;
}

namespace {
double channel(double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(QColor c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter; white on black gives 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage picture(AppFixture& app) {
    app.displayUpdates(1);
    return app.stage().window()->grabWindow();
}

}  // namespace miraty::test
