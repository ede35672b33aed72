#pragma once
// How an item lies on the screen's pixels, for items that show a picture drawn for them.
#include <QSize>

class QQuickItem;

namespace miraty::platform::qt {

// Whole pixels that cover `units` at `scale` pixels a unit. A product within a rounding of a whole
// number is that number: 1000 units at 1.2 are 1200 pixels, though the scale on screen comes
// out as 1.2000001 through the scene's matrices.
int pixelsCovering(double units, double scale);

// Pixels of the screen per unit of the item (0 while it is in no window).
double pixelsPerUnit(const QQuickItem& item);

// Whether a picture of that size covers the item pixel for pixel: the item unturned, on whole
// screen pixels, and the picture its size at the item's scale.
bool pixelForPixel(const QQuickItem& item, QSize picture);

}  // namespace miraty::platform::qt
