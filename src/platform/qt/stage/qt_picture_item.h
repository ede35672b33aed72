#pragma once
// A display object that paints one decoded picture at its own size.
#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>

namespace miraty::platform::qt {

class QtPictureItem : public QQuickPaintedItem {
    Q_OBJECT
  public:
    explicit QtPictureItem(QImage image, QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

  private:
    QImage image_;
};

}  // namespace miraty::platform::qt
