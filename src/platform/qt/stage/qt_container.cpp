/*
 * Shows a window of a larger content item by clipping the outer item and moving the inner one the
 * opposite way.
 */
#include "platform/qt/stage/qt_container.h"

#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {

QtContainer::QtContainer(QQuickItem* container, QQuickItem* content, QtStage* stage)
    : QtItemOf<platform::Container>(container, stage, true), content_(content) {}

QQuickItem* QtContainer::makeItems(QQuickItem** content) {
    auto* container = new QQuickItem();
    container->setObjectName("container");
    *content = new QQuickItem(container);
    (*content)->setObjectName("content");
    return container;
}

void QtContainer::addChild(const ItemPtr& child, double x, double y) {
    QQuickItem* item = quickItemOf(child.get());
    // The container cannot become a child of its own content.
    if (!content_ || !item || item == quickItem())
        return;
    item->setParentItem(content_);
    item->setParent(content_);  // goes with the container
    item->setPosition(QPointF(x, y));
}

void QtContainer::setWindow(const Rect& window) {
    QQuickItem* container = quickItem();
    if (!container || !content_)
        return;
    container->setClip(true);
    container->setSize(QSizeF(window.width, window.height));
    // A window at x 200 puts the content at -200, so its point 200 lies on the container's left
    // edge.
    content_->setPosition(QPointF(-window.x, -window.y));
}

}  // namespace miraty::platform::qt
