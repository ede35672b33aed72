#include "platform/qt/movie_displays/hosted_movie_view.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTouchEvent>
#include <cstring>

#include "platform/qt/movie_displays/direct_picture_node.h"
#include "platform/qt/pictures/picture_node.h"
#include "platform/qt/pictures/screen_pixels.h"

namespace miraty::platform::qt {

HostedMovieView::HostedMovieView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

void HostedMovieView::show(QSizeF movieSize) {
    picture_ = nullptr;
    opaque_ = false;
    changedRows_.reset();
    pictureChanged_ = true;
    setSize(movieSize);
    update();
    tellCover();
}

void HostedMovieView::setPicture(const QImage* picture, bool opaque,
                                 const std::vector<RowBand>* changedRows) {
    // The rows changed since the picture last drawn: those of every picture set since.
    if (!changedRows)
        changedRows_.reset();
    else if (!pictureChanged_)
        changedRows_ = *changedRows;
    else if (changedRows_)
        changedRows_->insert(changedRows_->end(), changedRows->begin(), changedRows->end());
    picture_ = picture;
    opaque_ = opaque;
    pictureChanged_ = true;
    update();
    tellCover();
}

bool HostedMovieView::opaqueOnScreen() const {
    bool opaque = opaque_;
    for (const QQuickItem* item = this; item && opaque; item = item->parentItem())
        opaque = item->opacity() >= 1;
    return opaque;
}

void HostedMovieView::tellCover() {
    if (cover_)
        cover_(picture_ && isVisible() && opaqueOnScreen()
                   ? mapRectToScene(QRectF(QPointF(), size()))
                   : QRectF());
}

double HostedMovieView::scaleOnScreen() const {
    return pixelsPerUnit(*this);
}

bool HostedMovieView::pixelExact() const {
    return picture_ && pixelForPixel(*this, picture_->size());
}

QSGNode* HostedMovieView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // The software scene graph copies the picture itself onto the window, on this thread, before
    // the picture changes again; a renderer that uploads it later holds a share of it, so the
    // picture's next change leaves what it holds alone.
    const bool software =
        window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    const bool direct = software && pixelExact();
    if (direct != drawnDirect_) {
        delete old;
        old = nullptr;
        drawnDirect_ = direct;
    }
    const QRectF rect(QPointF(), size());
    const bool opaque = opaqueOnScreen();
    if (direct) {
        auto* node = old ? static_cast<DirectPicture*>(old) : new DirectPicture(window());
        static const std::vector<RowBand> none;
        const std::vector<RowBand>* changed = !pictureChanged_ ? &none
                                              : changedRows_   ? &*changedRows_
                                                               : nullptr;
        // Over the picture's memory without a share of it, so its next change is made in place.
        const QImage over(picture_->constBits(), picture_->width(), picture_->height(),
                          picture_->bytesPerLine(), picture_->format());
        node->show(over, rect, opaque, changed);
        pictureChanged_ = false;
        return node;
    }
    QImage shown;
    if (picture_ && (pictureChanged_ || !old))
        shown = *picture_;
    QSGNode* node =
        pictureNodeFor(old, pictureChanged_, window(), shown, rect, pixelExact(), opaque);
    pictureChanged_ = false;
    return node;
}

bool HostedMovieView::forward(const char* kind, QPointF at) {
    if (!pointer_ || size().isEmpty())
        return false;
    pointer_(kind, at);
    return true;
}

void HostedMovieView::mousePressEvent(QMouseEvent* event) {
    event->setAccepted(forward("press", event->position()));
}

void HostedMovieView::mouseMoveEvent(QMouseEvent* event) {
    event->setAccepted(forward("move", event->position()));
}

void HostedMovieView::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(forward("release", event->position()));
}

// Movies take one finger at a time, as the mouse.
void HostedMovieView::touchEvent(QTouchEvent* event) {
    if (event->points().isEmpty()) {
        event->ignore();
        return;
    }
    const char* kind = "move";
    if (event->type() == QEvent::TouchBegin)
        kind = "press";
    else if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)
        kind = "release";
    forward(kind, event->points().first().position());
    event->accept();  // the rest of this finger's touch comes here
}

}  // namespace miraty::platform::qt
