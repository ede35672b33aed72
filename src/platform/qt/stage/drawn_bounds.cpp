/*
 * Finds an item's drawn area, going down the tree until it meets items with a size.
 */
#include "platform/qt/stage/drawn_bounds.h"

namespace miraty::platform::qt {

QRectF drawnBounds(QQuickItem* item) {
    QRectF bounds(0, 0, item->width(), item->height());
    if (!bounds.isEmpty())
        return bounds;
    // A flat rectangle such as 100 by 0 would still stretch the union to the origin.
    bounds = QRectF();
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        const QRectF childBounds = drawnBounds(child);
        if (!childBounds.isEmpty())
            bounds |= item->mapRectFromItem(child, childBounds);
    }
    return bounds;
}

}  // namespace miraty::platform::qt
