/*
 * Shows a movie's frames, drawn elsewhere into shared memory, as a Qt Quick item, and passes mouse
 * and touch input on to a pointer handler. A new frame sets a flag and asks for a repaint; the
 * paint step then rebuilds the node, or only refits it when the frame is unchanged.
 */
#include "platform/qt/hosted_movie_view.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTouchEvent>

#include "platform/qt/movie_host/shared_frame.h"
#include "platform/qt/picture_node.h"
#include "platform/qt/screen_pixels.h"

namespace miraty::platform::qt {

HostedMovieView::HostedMovieView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

// Drops the previous picture, so nothing is drawn until setPicture brings the first frame. The
// item takes the movie's size, so pointer positions come out in movie units.
void HostedMovieView::show(QSizeF movieSize) {
    picture_ = nullptr;
    pictureChanged_ = true;
    setSize(movieSize);
    update();
}

// The frame is not owned: it must stay valid until another one, or show(), replaces it. The flag
// is set even for the same pointer, as its pixels may have changed.
void HostedMovieView::setPicture(const SharedFrame* picture) {
    picture_ = picture;
    pictureChanged_ = true;
    update();
}

double HostedMovieView::scaleOnScreen() const {
    return pixelsPerUnit(*this);
}

bool HostedMovieView::pixelExact() const {
    return picture_ && pixelForPixel(*this, picture_->size());
}

QSGNode* HostedMovieView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Only size or scale can have changed here, so the texture is kept and just the rectangle is
    // renewed.
    if (!pictureChanged_ && old) {
        static_cast<PictureNode*>(old)->setRect(QRectF(QPointF(), size()), pixelExact());
        return old;
    }
    delete old;
    pictureChanged_ = false;
    if (!picture_)
        return nullptr;
    // The software scene graph draws from the shared memory itself, on this thread, before the
    // host is asked for the next picture; a renderer that uploads later gets a copy.
    const bool software =
        window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QSGTexture* texture =
        window()->createTextureFromImage(software ? picture_->image() : picture_->image().copy(),
                                         QQuickWindow::TextureHasAlphaChannel);
    // The flag is already cleared, but with no node left the next paint tries again.
    if (!texture)
        return nullptr;
    auto* node = new PictureNode(window(), texture);
    node->setRect(QRectF(QPointF(), size()), pixelExact());
    return node;
}

bool HostedMovieView::forward(const char* kind, QPointF at) {
    // False leaves the event unaccepted, so Qt can offer it to items beneath.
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
    // Updates stay "move"; a cancelled touch counts as a release, so the movie is not left with a
    // press that never ends.
    if (event->type() == QEvent::TouchBegin)
        kind = "press";
    else if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)
        kind = "release";
    event->setAccepted(forward(kind, event->points().first().position()));
}

}  // namespace miraty::platform::qt
