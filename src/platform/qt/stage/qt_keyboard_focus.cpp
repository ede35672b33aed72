/*
 * Moves a keyboard focus over the controls on the stage, draws a ring around the focused one and
 * turns key presses and screen reader presses into taps. No list of controls is kept: controls()
 * walks the item tree afresh for a step, and the focused item is held by a QPointer, so a
 * destroyed control reads as no focus. handleKey() leads to step() or press(), step() ends in
 * focus(), and focus() places the ring. follow() has to be called again and again, since nothing
 * here listens for a control that moves.
 */
#include "platform/qt/stage/qt_keyboard_focus.h"

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "platform/qt/stage/drawn_bounds.h"
#include "platform/qt/stage/qt_item_registry.h"
#include "platform/qt/stage/qt_pointer_input.h"
#include "platform/speech.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Dynamic property set on the named item, so that a later controlWired() that arrives at the same
// item does not connect a second relay.
constexpr const char* kHookedProperty = "miratyPressHooked";

// The ring: white between two dark bands, so one of them stands out against any colour.
constexpr const char* kRingQml = R"(import QtQuick
Item {
    visible: false
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 3
        border.color: "#0b1020"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: 9
        color: "transparent"
        border.width: 3
        border.color: "#ffffff"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        radius: 6
        color: "transparent"
        border.width: 3
        border.color: "#0b1020"
    }
}
)";

// The Accessible attached object QML made for an item, or nullptr.
QObject* accessibleAttached(QQuickItem* item) {
    // The attached object is a QObject child of the item and its class is private to Qt, so it is
    // told by its class name.
    for (QObject* child : item->children())
        if (std::string_view(child->metaObject()->className()) == "QQuickAccessibleAttached")
            return child;
    return nullptr;
}

QString accessibleName(QQuickItem* item) {
    // A missing attached object and an empty name give the same empty string; accessibleOf()
    // treats both as unnamed.
    QObject* attached = accessibleAttached(item);
    return attached ? attached->property("name").toString() : QString();
}

// Whether a stage point lies inside every clipping item above item (the stage's own edge
// among them).
bool insideClips(QQuickItem* item, QQuickItem* root, QPointF stagePoint) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->clip())
            continue;
        // Mapped into the clipping item's own coordinates, so that scaling or rotation on the way
        // up is taken into account.
        const QPointF local = p->mapFromItem(root, stagePoint);
        if (!QRectF(0, 0, p->width(), p->height()).contains(local))
            return false;
        if (p == root)
            break;
    }
    return true;
}

}  // namespace

QtKeyboardFocus::QtKeyboardFocus(QtItemRegistry& registry, QtPointerInput& input,
                                 QQuickItem* stageRoot, QQmlEngine& engine)
    : registry_(registry), input_(input), stageRoot_(stageRoot) {
    QQmlComponent ring(&engine);
    ring.setData(kRingQml, QUrl());
    if (auto* item = qobject_cast<QQuickItem*>(ring.create())) {
        // C++ ownership keeps the QML engine from collecting the ring; the QObject parent set
        // below deletes it with the stage root, while the parent item only makes it drawn there.
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        item->setObjectName("focus_ring");
        item->setParentItem(stageRoot_);
        item->setParent(stageRoot_);
        // Drawn above siblings of lower z, whatever order screens are added in.
        item->setZ(1e6);
        ring_ = item;
    } else {
        // Without a ring the focus still works: ring_ stays null, and placeRing() and
        // ringOutOfPlace() return early.
        for (const QQmlError& e : ring.errors())
            trace("stage", "focus ring: " + e.toString().toStdString());
    }
}

QRectF QtKeyboardFocus::boundsOnStage(QQuickItem* control) const {
    return stageRoot_->mapRectFromItem(control, drawnBounds(control));
}

std::vector<QQuickItem*> QtKeyboardFocus::controls() const {
    struct Found {
        QQuickItem* item;
        QRectF rect;
    };
    std::vector<Found> found;
    const QRectF stage(0, 0, stageRoot_->width(), stageRoot_->height());
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // An invisible item ends the walk for its whole subtree.
        if (!item->isVisible() || item == ring_)
            return;
        if (registry_.hasHandlers(item)) {
            const QRectF rect = boundsOnStage(item);
            // The middle decides because press() taps there: a list entry whose edge still shows
            // but whose middle is scrolled out of its clip is not a control now.
            if (!rect.isEmpty() && stage.contains(rect.center()) &&
                insideClips(item, stageRoot_, rect.center()))
                found.push_back({item, rect});
        }
        // The walk goes on below a control as well, since a control may hold others.
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(stageRoot_);
    // A control another one lies over whole (a lesson's download marker over its tile) is
    // not reached: a tap anywhere on it presses the one on top.
    std::erase_if(found, [&](const Found& f) {
        QQuickItem* top = input_.hitTest(f.rect.center());
        if (!top || top == f.item)
            return false;
        return std::any_of(found.begin(), found.end(), [&](const Found& other) {
            return other.item == top && other.rect.contains(f.rect);
        });
    });
    // Rows from the top down: a control joins the row above it when its middle lies within the
    // row's first control's height; in a row, from the right.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    std::vector<std::vector<Found>> rows;
    for (const Found& f : found) {
        if (!rows.empty()) {
            const QRectF& first = rows.back().front().rect;
            // Compared with the row's first control, not its latest, so a slanting line of
            // controls cannot stretch a row without end. With a first control from 100 to 200, a
            // middle at 190 joins its row and one at 205 starts the next. The sort above makes the
            // last row the only one to check.
            if (f.rect.center().y() < first.bottom() && f.rect.center().y() > first.top()) {
                rows.back().push_back(f);
                continue;
            }
        }
        rows.push_back({f});
    }
    std::vector<QQuickItem*> ordered;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Found& a, const Found& b) {
            return a.rect.center().x() > b.rect.center().x();
        });
        for (const Found& f : row)
            ordered.push_back(f.item);
    }
    return ordered;
}

void QtKeyboardFocus::focus(QQuickItem* control) {
    focus(control, "");
}

// Passing nullptr clears the focus and hides the ring but leaves keyboardUsed_ set, so the next
// screen with controls still gets a focus.
void QtKeyboardFocus::focus(QQuickItem* control, const std::string& before) {
    focused_ = control;
    if (control) {
        keyboardUsed_ = true;
        // Qt's own active focus goes to the item with the accessible name, which may lie inside
        // the control, because that is the item a screen reader knows.
        if (QQuickItem* known = accessibleOf(control)) {
            known->setActiveFocusOnTab(true);
            known->forceActiveFocus(Qt::TabFocusReason);
        }
        if (speech_ && speech_->automatic()) {
            const std::string name = nameOf(control);
            // Both parts go out in one call, joined by a Persian comma; when one of them is empty
            // the other is said alone, without the comma.
            speech_->say(before.empty() ? name : name.empty() ? before : before + "، " + name);
        }
    }
    placeRing();
}

void QtKeyboardFocus::step(int by) {
    const std::vector<QQuickItem*> all = controls();
    if (all.empty()) {
        focus(nullptr);
        return;
    }
    const auto at = std::find(all.begin(), all.end(), focused_.data());
    const auto n = static_cast<std::ptrdiff_t>(all.size());
    std::ptrdiff_t next = 0;
    // No focus yet, or a focused control that can no longer be reached: going forward starts at
    // the first control, going back at the last.
    if (at == all.end()) {
        next = by > 0 ? 0 : n - 1;
    } else {
        // Adding n keeps the sum from going negative before the remainder. With 4 controls, back
        // from 0 gives (0 - 1 + 4) % 4 = 3, and forward from 3 gives (3 + 1 + 4) % 4 = 0.
        next = ((at - all.begin()) + by + n) % n;
    }
    focus(all[static_cast<std::size_t>(next)]);
}

bool QtKeyboardFocus::handleKey(Key key) {
    // a focused list scrolls with Up and Down
    if (focused_ && (key == Key::Up || key == Key::Down) &&
        registry_.scrollBounds(focused_).has_value()) {
        // Up moves the list down by kScrollStep, which brings what is above into view. The key
        // counts as handled even at the end of the list, so Tab, Left and Right are the ways to
        // leave it.
        registry_.scrollBy(focused_, QPointF(0, key == Key::Up ? kScrollStep : -kScrollStep));
        return true;
    }
    switch (key) {
        case Key::Tab:
        case Key::Down:
        case Key::Left:  // the reading direction runs right to left
            step(1);
            return true;
        case Key::BackTab:
        case Key::Up:
        case Key::Right:
            step(-1);
            return true;
        case Key::Enter:
        case Key::Space: {
            const std::vector<QQuickItem*> all = controls();
            // A focused control that was hidden or scrolled away since must not be pressed unseen;
            // step() then goes to the first control instead.
            if (!focused_ || std::find(all.begin(), all.end(), focused_.data()) == all.end()) {
                step(1);  // the first press shows where the focus is
                return true;
            }
            press(focused_);
            return true;
        }
        case Key::SayName:
            if (speech_ && focused_)
                speech_->say(nameOf(focused_));
            // Taken whenever something is focused, even when no speech is set to say the name.
            return focused_ != nullptr;
        default:
            return false;
    }
}

void QtKeyboardFocus::press(QQuickItem* control) {
    if (!control)
        return;
    // tap() sends press, release and click straight to this control, without a hit test or the
    // settling time after a screen change.
    input_.tap(control, boundsOnStage(control).center());
}

void QtKeyboardFocus::screenChanged(QQuickItem* screen) {
    // Cleared first, since the old control may still exist while its screen goes away; an early
    // return then leaves the ring hidden.
    focused_ = nullptr;
    const bool speaks = speech_ && speech_->automatic();
    const std::string instruction =
        screen && speaks ? screen->property("instruction").toString().toStdString() : "";
    // Someone who has only used a pointer gets no ring on a new screen; keyboardUsed_ turns true
    // once a control is focused.
    const std::vector<QQuickItem*> all = keyboardUsed_ ? controls() : std::vector<QQuickItem*>{};
    if (all.empty()) {
        placeRing();
        if (!instruction.empty())
            speech_->say(instruction);
        return;
    }
    // The instruction goes along with the focus, so that it and the control's name are one
    // utterance rather than two calls.
    focus(all.front(), instruction);
}

bool QtKeyboardFocus::ringOutOfPlace() const {
    if (!ring_)
        return false;
    if (!focused_ || !focused_->isVisible())
        return ring_->isVisible();
    // Must be the same rectangle as in placeRing(), or follow() would place the ring anew at each
    // call. Three bands of 3 grow the control's bounds by 9 on each side, so the innermost band
    // ends at the control's edge; the widths and margins in kRingQml have to agree with kRingBand.
    const QRectF around = boundsOnStage(focused_).adjusted(-3 * kRingBand, -3 * kRingBand,
                                                           3 * kRingBand, 3 * kRingBand);
    return !ring_->isVisible() || QRectF(ring_->position(), ring_->size()) != around;
}

void QtKeyboardFocus::follow() {
    if (ringOutOfPlace())
        placeRing();
}

void QtKeyboardFocus::placeRing() {
    if (!ring_)
        return;
    // Also reached when the focused control was destroyed, as the QPointer is null then.
    if (!focused_ || !focused_->isVisible()) {
        ring_->setVisible(false);
        return;
    }
    const QRectF around = boundsOnStage(focused_).adjusted(-3 * kRingBand, -3 * kRingBand,
                                                           3 * kRingBand, 3 * kRingBand);
    ring_->setPosition(around.topLeft());
    ring_->setSize(around.size());
    ring_->setVisible(true);
}

QQuickItem* QtKeyboardFocus::accessibleOf(QQuickItem* control) {
    if (!control)
        return nullptr;
    // Breadth first, so that the name nearest to the control wins over one deeper inside, and the
    // control's own name over both.
    std::deque<QQuickItem*> queue{control};
    while (!queue.empty()) {
        QQuickItem* item = queue.front();
        queue.pop_front();
        if (!accessibleName(item).isEmpty())
            return item;
        for (QQuickItem* child : item->childItems())
            queue.push_back(child);
    }
    return nullptr;
}

std::string QtKeyboardFocus::nameOf(QQuickItem* control) {
    QQuickItem* known = accessibleOf(control);
    return known ? accessibleName(known).toStdString() : std::string();
}

void QtKeyboardFocus::controlWired(QQuickItem* control) {
    QQuickItem* known = accessibleOf(control);
    if (!known || known->property(kHookedProperty).toBool())
        return;
    QObject* attached = accessibleAttached(known);
    // The named item is known to have an attached object here, since accessibleOf() returns only
    // items with a non-empty name. The signal is looked up at run time because the attached type
    // has no public header to connect through.
    const int index = attached->metaObject()->indexOfSignal("pressAction()");
    if (index < 0)
        return;
    known->setProperty(kHookedProperty, true);
    known->setActiveFocusOnTab(true);
    // Child of the attached object, so the relay goes when that does.
    auto* relay = new PressRelay(attached);
    QPointer<QQuickItem> target(control);
    // A screen reader's press runs on a later turn, as a finger's would: the press may take
    // the screen down, and with it the object whose signal is still being sent.
    relay->action = [this, target] {
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                if (target && target->isVisible())
                    press(target);
            },
            Qt::QueuedConnection);
    };
    connect(attached, attached->metaObject()->method(index), relay,
            relay->metaObject()->method(relay->metaObject()->indexOfSlot("run()")));
}

}  // namespace miraty::platform::qt
