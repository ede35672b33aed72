/*
 * Carries out a display-object handle's calls on its QQuickItem, after checking through weak
 * pointers that the item and, where needed, the stage are still there. Position, text and frame
 * are read from and written to the item itself, while handlers, drags, scroll bounds and progress
 * go to the stage's registry. A handle therefore keeps no display state of its own, only a share
 * in the ownership of a run-time object.
 */
#include "platform/qt/stage/qt_item.h"

#include <QQmlListReference>
#include <QVariant>

#include "platform/qt/stage/qt_keyboard_focus.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {
namespace {
constexpr const char* kScaleName = "miraty_scale";
}

// Runs when the last handle sharing this owner goes. An item with a parent is left alone, and one
// already deleted has cleared item_.
OwnedObject::~OwnedObject() {
    // Off screen and no handle left: nobody can show it again.
    if (item_ && !item_->parentItem())
        delete item_.data();
}

QtItemCore::QtItemCore(QQuickItem* item, QtStage* stage, bool owned) : item_(item), stage_(stage) {
    if (owned && item) {
        item->setProperty(QtStage::kOwnedProperty, true);
        owner_ = std::make_shared<OwnedObject>(item);
    }
}

bool QtItemCore::alive() const {
    return item_ != nullptr;
}

std::string QtItemCore::name() const {
    return item_ ? item_->objectName().toStdString() : std::string();
}

bool QtItemCore::visible() const {
    return item_ && item_->isVisible();
}

void QtItemCore::setVisible(bool visible) {
    if (item_)
        item_->setVisible(visible);
}

// 0 means the item is gone; an item without a frame property has a single state, 1.
int QtItemCore::state() const {
    if (!item_)
        return 0;
    const QVariant frame = item_->property("frame");
    return frame.isValid() ? frame.toInt() : 1;
}

void QtItemCore::setState(int state) {
    // The check matters because setProperty would add a dynamic frame property to an item that has
    // none, and state() would then report it.
    if (item_ && item_->property("frame").isValid())
        item_->setProperty("frame", state);
}

double QtItemCore::x() const {
    return item_ ? item_->x() : 0;
}
double QtItemCore::y() const {
    return item_ ? item_->y() : 0;
}

void QtItemCore::setX(double x) {
    if (item_)
        item_->setX(x);
}

void QtItemCore::setY(double y) {
    if (item_)
        item_->setY(y);
}

// Finds the scale by its object name in the item's transform list, so separate handles of one item
// share it and other transforms stay as they are. With create false a mere query adds nothing to
// the list.
QObject* QtItemCore::scaleTransform(bool create) const {
    if (!item_)
        return nullptr;
    QQmlListReference transforms(item_.data(), "transform");
    for (qsizetype i = 0; i < transforms.count(); ++i)
        if (QObject* t = transforms.at(i); t && t->objectName() == kScaleName)
            return t;
    if (!create || !stage_)
        return nullptr;
    QObject* scale = stage_->makeScaleTransform(item_.data());
    if (!scale)
        return nullptr;
    scale->setObjectName(kScaleName);
    transforms.append(scale);
    return scale;
}

double QtItemCore::scaleX() const {
    QObject* t = scaleTransform(false);
    // An item without this scale answers 1, and one that is gone answers 0.
    return t ? t->property("xScale").toDouble() : (item_ ? 1.0 : 0.0);
}

double QtItemCore::scaleY() const {
    QObject* t = scaleTransform(false);
    return t ? t->property("yScale").toDouble() : (item_ ? 1.0 : 0.0);
}

void QtItemCore::setScale(double sx, double sy) {
    if (QObject* t = scaleTransform(true)) {
        t->setProperty("xScale", sx);
        t->setProperty("yScale", sy);
    }
}

std::string QtItemCore::text() const {
    if (!item_)
        return {};
    const QVariant text = item_->property("text");
    return text.isValid() ? text.toString().toStdString() : std::string();
}

void QtItemCore::setText(const std::string& text) {
    if (item_ && item_->property("text").isValid())
        item_->setProperty("text", QString::fromStdString(text));
}

std::string QtItemCore::accessibleName() const {
    return item_ ? QtKeyboardFocus::nameOf(item_.data()) : std::string();
}

ItemPtr QtItemCore::child(const std::string& name) {
    if (!item_ || !stage_)
        return nullptr;
    QQuickItem* found = QtStage::findNamed(item_.data(), name);
    return found ? stage_->wrap(found) : nullptr;
}

void QtItemCore::onPress(const std::string& key, PointerHandler handler) {
    if (item_ && stage_)
        stage_->registry().attach(item_, PointerKind::Press, key, std::move(handler));
}

void QtItemCore::onRelease(const std::string& key, PointerHandler handler) {
    if (item_ && stage_)
        stage_->registry().attach(item_, PointerKind::Release, key, std::move(handler));
}

void QtItemCore::onClick(const std::string& key, PointerHandler handler) {
    if (item_ && stage_)
        stage_->registry().attach(item_, PointerKind::Click, key, std::move(handler));
}

void QtItemCore::detachPointer(const std::string& key) {
    if (item_ && stage_)
        stage_->registry().detach(item_, key);
}

void QtItemCore::bringToFront() {
    if (item_ && stage_)
        stage_->putOnTop(item_);
}

void QtItemCore::remove() {
    if (item_ && stage_)
        stage_->takeOff(item_);
}

bool QtItemCore::onScreen() const {
    return item_ && stage_ && stage_->isOnStage(item_);
}

void QtItemCore::startDrag(const Rect& bounds, bool lockCenter) {
    // Without lockCenter the null root tells the registry to leave the item where it is.
    if (item_ && stage_)
        stage_->registry().startDrag(item_, bounds, stage_->pointerInput().lastPointer(),
                                     lockCenter ? stage_->pointerInput().stageRoot() : nullptr);
}

void QtItemCore::stopDrag() {
    if (item_ && stage_)
        stage_->registry().stopDrag(item_);
}

void QtItemCore::setScrollBounds(const Rect& bounds) {
    if (!item_ || !stage_)
        return;
    stage_->registry().setScrollBounds(item_, bounds);
    // A scrollable list may glide, so the loop update is hooked up here; glideOn() ignores
    // repeated calls.
    stage_->registry().glideOn(stage_->loop());
}

void QtItemCore::setProgressSource(std::shared_ptr<const ProgressSource> source) {
    if (!item_ || !stage_)
        return;
    stage_->registry().setProgressSource(item_, source);
    if (!source && item_->property("progress").isValid())
        item_->setProperty("progress", 0.0);
    // Shows the new source's value at once instead of on a later update.
    if (source)
        stage_->registry().updateProgress();
}

QQuickItem* quickItemOf(const platform::Item* item) {
    // This casts across to a sibling base class; a handle of another platform, or null, gives
    // null.
    auto* access = dynamic_cast<const QtItemAccess*>(item);
    return access ? access->qtCore().quickItem() : nullptr;
}

}  // namespace miraty::platform::qt
