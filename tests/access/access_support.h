#pragma once
// Reaching the app as assistive technology does: through Qt's accessibility interface (what
// AT-SPI and TalkBack read), the keyboard through the window, and the focus the stage keeps.
#include <QAccessible>
#include <QImage>
#include <QQuickItem>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace miraty::test {

// A key press and release through the window, as a keyboard or a switch sends them.
void sendKey(AppFixture& app, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The accessible object a screen reader finds for a control (nullptr: none).
QAccessibleInterface* accessibleOf(QQuickItem* control);

// Every accessible object below the window's, depth first.
std::vector<QAccessibleInterface*> accessibleTree(AppFixture& app);

// Whether text holds a letter of the Arabic script (a Persian name).
bool persian(const QString& text);

// WCAG contrast ratio of two colours.
double contrast(QColor a, QColor b);

// The window as drawn now.
QImage picture(AppFixture& app);

}  // namespace miraty::test
