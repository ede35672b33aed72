/*
 * Draws a picture through the window's QPainter as a column of row bands. show() decides which
 * bands must be drawn again and hands each of those its rows and its share of the item's
 * rectangle; render() later copies the rows to a whole-pixel position. show() also remembers what
 * it showed last, because a list of changed rows counts only while the picture's memory, size,
 * rectangle and opacity stay the same.
 */
#include "platform/qt/movie_displays/direct_picture_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>

namespace miraty::platform::qt {

namespace {
constexpr int kBandRows = 64;  // rows of the picture a node shows
}

void DirectPictureNode::setPicture(const QImage& picture, const QRect& source, const QRectF& rect,
                                   bool opaque) {
    picture_ = picture;
    source_ = source;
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
    // Where the band's corner falls on the device, to the whole pixel; then a world transform
    // that, with the device's own scale, moves by exactly that.
    const QTransform device = painter->deviceTransform();
    const QPointF corner = device.map(matrix()->toTransform().map(rect_.topLeft()));
    // With a device scale of 2 the inverse halves the offset and the device doubles it again: a
    // corner at (10.4, 20.6) in device pixels lands on (10, 21), and one picture pixel covers one
    // device pixel.
    painter->setWorldTransform(
        QTransform::fromTranslate(std::round(corner.x()), std::round(corner.y())) *
        device.inverted());
    painter->setOpacity(inheritedOpacity());
    // An opaque picture's rows are copied as they stand.
    if (opaque_)
        painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(), picture_, source_);
}

void DirectPicture::show(const QImage& picture, const QRectF& rect, bool opaque,
                         const std::vector<RowBand>* changedRows) {
    // Rounded up: 100 rows make 2 bands, the second of 36 rows; an empty picture makes none.
    const int bands = (picture.height() + kBandRows - 1) / kBandRows;
    const bool anew = picture.constBits() != shownBits_ || picture.size() != shownSize_ ||
                      rect != shownRect_ || opaque != shownOpaque_;
    if (anew || childCount() != bands) {
        while (QSGNode* child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }
    while (childCount() < bands)
        appendChildNode(new DirectPictureNode(window_));
    const bool all = anew || !changedRows;
    shownBits_ = picture.constBits();
    shownSize_ = picture.size();
    shownRect_ = rect;
    shownOpaque_ = opaque;
    const double unitsPerRow = picture.height() > 0 ? rect.height() / picture.height() : 0;
    int top = 0;
    for (QSGNode* child = firstChild(); child; child = child->nextSibling(), top += kBandRows) {
        const int bottom = std::min(top + kBandRows, picture.height());
        // Both ranges end before their bottom row. In a 100-row picture a change of rows 64 to 65
        // leaves the band 0 to 64 alone, as 64 < 64 fails, and marks the band 64 to 100.
        const bool changed =
            all || std::any_of(changedRows->begin(), changedRows->end(),
                               [&](const RowBand& b) { return b.top < bottom && b.bottom > top; });
        if (!changed)
            continue;
        const QRectF band(rect.left(), rect.top() + top * unitsPerRow, rect.width(),
                          (bottom - top) * unitsPerRow);
        static_cast<DirectPictureNode*>(child)->setPicture(
            picture, QRect(0, top, picture.width(), bottom - top), band, opaque);
    }
}

}  // namespace miraty::platform::qt
