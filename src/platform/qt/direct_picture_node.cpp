#include "platform/qt/direct_picture_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cmath>

namespace miraty::platform::qt {

void DirectPictureNode::setPicture(const QImage& picture, const QRectF& rect, bool opaque) {
    picture_ = picture;
    rect_ = rect;
    opaque_ = opaque;
    markDirty(DirtyMaterial);
}

QSGRenderNode::RenderingFlags DirectPictureNode::flags() const {
    RenderingFlags f = BoundedRectRendering;
    if (opaque_)
        f |= OpaqueRendering;
    return f;
}

void DirectPictureNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter || picture_.isNull() || !matrix())
        return;
    if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    // Where the item's corner falls on the device, to the whole pixel; then a world transform
    // that, with the device's own scale, moves by exactly that.
    const QTransform device = painter->deviceTransform();
    const QPointF corner = device.map(matrix()->toTransform().map(rect_.topLeft()));
    painter->setWorldTransform(
        QTransform::fromTranslate(std::round(corner.x()), std::round(corner.y())) *
        device.inverted());
    painter->setOpacity(inheritedOpacity());
    // An opaque picture's rows are copied as they stand.
    if (opaque_)
        painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(), picture_);
}

}  // namespace miraty::platform::qt
