/*
 * Measures how an item's units land on device pixels and tells whether a picture would be drawn on
 * it one to one.
 */
#include "platform/qt/screen_pixels.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace miraty::platform::qt {

double pixelsPerUnit(const QQuickItem& item) {
    if (!item.window())
        return 0;
    // At a scene scale of 1.5 and a device ratio of 2, one unit covers 3 pixels.
    const QRectF unit = item.mapRectToScene(QRectF(0, 0, 1, 1));
    return std::max(unit.width(), unit.height()) * item.window()->effectiveDevicePixelRatio();
}

bool pixelForPixel(const QQuickItem& item, QSize picture) {
    if (!item.window() || picture.isEmpty())
        return false;
    const double scale = pixelsPerUnit(item);
    const double ratio = item.window()->effectiveDevicePixelRatio();
    const QPointF origin = item.mapToScene(QPointF()) * ratio;
    const QPointF across = item.mapToScene(QPointF(1, 0)) * ratio - origin;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const auto same = [](double pixels, double v) { return std::abs(pixels - v) < 1e-6; };
    // across.y is 0 for an upright item and 3 for one turned a quarter clockwise at 3 pixels per
    // unit, so both pass.
    return whole(origin.x()) && whole(origin.y()) && whole(across.y()) &&
           same(picture.width(), item.width() * scale) &&
           same(picture.height(), item.height() * scale);
}

}  // namespace miraty::platform::qt
