/*
 * Paints one decoded image stretched over the item's current size, which starts as the image's own
 * size in pixels.
 */
#include "platform/qt/stage/qt_picture_item.h"

namespace miraty::platform::qt {

QtPictureItem::QtPictureItem(QImage image, QQuickItem* parent)
    : QQuickPaintedItem(parent), image_(std::move(image)) {
    setObjectName("picture");
    setSize(image_.size());
    setImplicitSize(image_.width(), image_.height());
}

void QtPictureItem::paint(QPainter* painter) {
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

}  // namespace miraty::platform::qt
