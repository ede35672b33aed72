#pragma once
// A run-time container: a clipping item whose content is shifted so that only a window of it
// shows, placed at the container's own position.
#include <QQuickItem>

#include "platform/qt/stage/qt_item.h"

namespace miraty::platform::qt {

class QtContainer : public QtItemOf<platform::Container> {
  public:
    // container: the clipping item; content: its only child, which holds the children.
    QtContainer(QQuickItem* container, QQuickItem* content, QtStage* stage);

    void addChild(const ItemPtr& child, double x, double y) override;
    void setWindow(const Rect& window) override;

    // Makes the two items of a new container (not yet on screen).
    static QQuickItem* makeItems(QQuickItem** content);

  private:
    QPointer<QQuickItem> content_;
};

}  // namespace miraty::platform::qt
