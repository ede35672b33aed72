/*
 * Relates an item's units to the device pixels of its window, through the scene's transforms and
 * the window's pixel ratio. pixelForPixel() builds on the other two functions, so a picture sized
 * by them is measured again with the same rounding.
 */
#include "platform/qt/pictures/screen_pixels.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace miraty::platform::qt {

namespace {
// Far below a pixel, far above the roundings of a scale carried through the scene's matrices.
constexpr double kSlack = 1e-3;
}  // namespace

int pixelsCovering(double units, double scale) {
    // Taking the slack off before rounding up absorbs noise but keeps real fractions: 10.25 units
    // at 2 are 20.5, which still gives 21.
    return static_cast<int>(std::ceil(units * scale - kSlack));
}

double pixelsPerUnit(const QQuickItem& item) {
    if (!item.window())
        return 0;
    const QRectF unit = item.mapRectToScene(QRectF(0, 0, 1, 1));
    // The larger side decides when the two scales differ. An item scaled by 1.5 on a window of
    // ratio 2 gives 3.
    return std::max(unit.width(), unit.height()) * item.window()->effectiveDevicePixelRatio();
}

bool pixelForPixel(const QQuickItem& item, QSize picture) {
    if (!item.window() || picture.isEmpty())
        return false;
    const double scale = pixelsPerUnit(item);
    const double ratio = item.window()->effectiveDevicePixelRatio();
    const QPointF origin = item.mapToScene(QPointF()) * ratio;
    const QPointF across = item.mapToScene(QPointF(1, 0)) * ratio - origin;
    // An origin at 10.5 fails, as each picture pixel would then straddle two of the screen's.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < kSlack; };
    return whole(origin.x()) && whole(origin.y()) && whole(across.y()) &&
           picture.width() == pixelsCovering(item.width(), scale) &&
           picture.height() == pixelsCovering(item.height(), scale);
}

}  // namespace miraty::platform::qt
