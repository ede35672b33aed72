#pragma once
// A picture the software scene graph copies onto the window as it stands, pixel for pixel: the
// item's transform is put to its nearest whole-pixel offset, so the raster engine copies rows
// where an image node would sample every pixel through the item's scale. Only for a picture
// that covers its item one pixel of the picture to one of the screen; it reads the picture
// while the window draws, so the picture must stay until the next is set.
//
// The picture is shown in bands of rows, each a node of its own: a new picture whose changed
// rows are known marks only their bands for drawing, and the window draws (and shows) only
// those again.
#include <QImage>
#include <QQuickWindow>
#include <QSGNode>
#include <QSGRenderNode>
#include <vector>

#include "platform/qt/movie_host/row_bands.h"

namespace miraty::platform::qt {

// One band: the rows `source` of the picture over `rect` of the item.
class DirectPictureNode : public QSGRenderNode {
  public:
    explicit DirectPictureNode(QQuickWindow* window) : window_(window) {}

    // opaque: the picture covers every pixel there.
    void setPicture(const QImage& picture, const QRect& source, const QRectF& rect, bool opaque);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override;
    QRectF rect() const override { return rect_; }

  private:
    QQuickWindow* window_;
    QImage picture_;
    QRect source_;
    QRectF rect_;
    bool opaque_ = false;
};

class DirectPicture : public QSGNode {
  public:
    explicit DirectPicture(QQuickWindow* window) : window_(window) {}

    // The picture over rect of the item; changedRows: the rows that differ from the picture
    // shown before (nullptr: all of them).
    void show(const QImage& picture, const QRectF& rect, bool opaque,
              const std::vector<RowBand>* changedRows);

  private:
    QQuickWindow* window_;
    const uchar* shownBits_ = nullptr;  // the memory of the picture shown
    QSize shownSize_;
    QRectF shownRect_;
    bool shownOpaque_ = false;
};

}  // namespace miraty::platform::qt
