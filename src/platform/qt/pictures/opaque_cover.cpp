/*
 * Decides from item properties whether one rectangle hides the whole area of a root item.
 * coveredOpaque() checks the root, then coveredBelow() searches its descendants depth first,
 * testing how each is shown, what it paints and where it lies. Whatever cannot be established
 * counts as not opaque, which costs a blend but leaves the picture right.
 */
#include "platform/qt/pictures/opaque_cover.h"

#include <QColor>
#include <QJSValue>
#include <QQmlListReference>

namespace miraty::platform::qt {

namespace {

bool opaqueColour(const QVariant& colour) {
    return colour.canConvert<QColor>() && colour.value<QColor>().alpha() == 255;
}

// A gradient of stops that are all opaque; a preset or anything else is not trusted.
bool opaqueGradient(const QJSValue& gradient) {
    QObject* object = gradient.toQObject();
    if (!object)
        return false;
    QQmlListReference stops(object, "stops");
    // An empty list must be refused here, since the loop below would find nothing wrong with it.
    if (!stops.isValid() || stops.count() == 0)
        return false;
    for (qsizetype i = 0; i < stops.count(); ++i) {
        QObject* stop = stops.at(i);
        if (!stop || !opaqueColour(stop->property("color")))
            return false;
    }
    return true;
}

bool paintsOpaque(const QQuickItem& item) {
    if (!item.inherits("QQuickRectangle") || item.property("radius").toDouble() != 0)
        return false;
    // A gradient takes the place of the colour in a Rectangle, so the colour counts only when no
    // gradient is set.
    const QVariant gradient = item.property("gradient");
    const QJSValue value = gradient.value<QJSValue>();
    if (!value.isUndefined() && !value.isNull())
        return opaqueGradient(value);
    return opaqueColour(item.property("color"));
}

bool shownAsItIs(const QQuickItem& item) {
    if (!item.isVisible() || item.opacity() != 1 || item.rotation() != 0)
        return false;
    // The list reference wants a non-const object; the list is only counted here.
    QQmlListReference transforms(const_cast<QQuickItem*>(&item), "transform");
    if (transforms.isValid() && transforms.count() > 0)
        return false;
    const QObject* layer = item.property("layer").value<QObject*>();
    return !layer || !layer->property("enabled").toBool();
}

// Whether an item under `item` (its movie's stage, a few levels down) covers `whole` of the root.
bool coveredBelow(const QQuickItem& item, const QQuickItem& root, const QRectF& whole, int levels) {
    for (const QQuickItem* child : item.childItems()) {
        // Opacity, rotation and the like carry over to children, so the whole branch is skipped.
        if (!shownAsItIs(*child))
            continue;
        // Mapping yields an upright bounding rectangle, with scale and position included. A turned
        // item would not fill it, which is why rotation and transforms are ruled out first.
        const QRectF covered = child->mapRectToItem(&root, QRectF(QPointF(), child->size()));
        if (paintsOpaque(*child) && covered.contains(whole))
            return true;
        if (levels > 0 && coveredBelow(*child, root, whole, levels - 1))
            return true;
    }
    return false;
}

}  // namespace

bool coveredOpaque(const QQuickItem& root, QSizeF area) {
    // A depth of 2 reaches children, grandchildren and great-grandchildren of the root.
    return shownAsItIs(root) && coveredBelow(root, root, QRectF(QPointF(), area), 2);
}

}  // namespace miraty::platform::qt
