#pragma once
// Where an item draws, for placing a press at its middle and a focus ring around it.
#include <QQuickItem>
#include <QRectF>

namespace miraty::platform::qt {

// Bounds of what an item draws, in its own coordinates: its own rectangle, or for an item
// without a size the union of its visible children's (through their transforms).
QRectF drawnBounds(QQuickItem* item);

}  // namespace miraty::platform::qt
