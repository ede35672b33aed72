#include "platform/qt/movie_displays/movie_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTouchEvent>

#include "platform/qt/movies/movie_scene.h"
#include "platform/qt/pictures/picture_node.h"
#include "platform/qt/pictures/screen_pixels.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {

MovieView::MovieView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

void MovieView::show(MovieScene* scene) {
    scene_ = scene;
    picture_ = QImage();
    drawnScale_ = 0;
    pictureChanged_ = true;
    if (scene_)
        setSize(scene_->contentSize());
    update();
}

double MovieView::scaleOnScreen() const {
    return pixelsPerUnit(*this);
}

bool MovieView::pixelExact() const {
    return scaleOnScreen() == drawnScale_ && pixelForPixel(*this, picture_.size());
}

bool MovieView::wantsRefresh() const {
    return scene_ && window() && (scene_->dirty() || scaleOnScreen() != drawnScale_);
}

void MovieView::refresh() {
    if (!wantsRefresh())
        return;
    drawnScale_ = scaleOnScreen();
    picture_ = scene_->render(drawnScale_);
    setSize(scene_->contentSize());
    pictureChanged_ = true;
    update();
}

QSGNode* MovieView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // A new picture, a new node, made on the thread that draws.
    QSGNode* node = pictureNodeFor(old, pictureChanged_, window(), picture_,
                                   QRectF(QPointF(), size()), pixelExact());
    pictureChanged_ = false;
    return node;
}

QPointF MovieView::toAppScene(QQuickItem* movieItem, QPointF point) const {
    if (!scene_)
        return mapToScene(point);
    return mapToScene(scene_->root()->mapFromItem(movieItem, point));
}

std::optional<QPointF> MovieView::centreOf(const std::string& dottedName) const {
    if (!scene_)
        return std::nullopt;
    QQuickItem* item = QtStage::findNamed(scene_->root(), dottedName);
    if (!item || !item->isVisible())
        return std::nullopt;
    QRectF bounds(0, 0, item->width(), item->height());
    if (bounds.isEmpty())
        bounds = item->childrenRect();
    return toAppScene(item, bounds.center());
}

// Events are passed on with the device they came from: Qt 6.4 delivers no events of a device
// the platform did not register.
void MovieView::forwardMouse(QMouseEvent* event) {
    if (!scene_) {
        event->ignore();
        return;
    }
    const QPointF at = scene_->toWindow(event->position());
    QMouseEvent copy(event->type(), at, at, event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
    event->setAccepted(scene_->deliver(&copy));
}

void MovieView::mousePressEvent(QMouseEvent* event) {
    forwardMouse(event);
}

void MovieView::mouseMoveEvent(QMouseEvent* event) {
    forwardMouse(event);
}

void MovieView::mouseReleaseEvent(QMouseEvent* event) {
    forwardMouse(event);
}

// A finger reaches the movie as the mouse: passed on as a touch of the same device, it would
// find this view as the grabber of its point in the device's state and come back here without
// end. Movies take one finger at a time.
void MovieView::touchEvent(QTouchEvent* event) {
    if (!scene_ || event->points().isEmpty()) {
        event->ignore();
        return;
    }
    const QEventPoint& finger = event->points().first();
    QEvent::Type type = QEvent::MouseMove;
    if (event->type() == QEvent::TouchBegin)
        type = QEvent::MouseButtonPress;
    else if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)
        type = QEvent::MouseButtonRelease;
    const QPointF at = scene_->toWindow(finger.position());
    QMouseEvent copy(type, at, at, finger.globalPosition(),
                     type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                     type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                     event->modifiers(), QPointingDevice::primaryPointingDevice());
    scene_->deliver(&copy);
    event->accept();  // the rest of this finger's touch comes here
}

}  // namespace miraty::platform::qt
