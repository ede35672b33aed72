#pragma once
// A picture the software scene graph copies onto the window as it stands, pixel for pixel: the
// item's transform is put to its nearest whole-pixel offset, so the raster engine copies rows
// where an image node would sample every pixel through the item's scale. Only for a picture
// that covers its item one pixel of the picture to one of the screen; it reads the picture
// while the window draws, so the picture must stay until the next is set.
#include <QImage>
#include <QQuickWindow>
#include <QSGRenderNode>

namespace miraty::platform::qt {

class DirectPictureNode : public QSGRenderNode {
  public:
    explicit DirectPictureNode(QQuickWindow* window) : window_(window) {}

    // The picture over `rect` of the item; opaque: it covers every pixel there.
    void setPicture(const QImage& picture, const QRectF& rect, bool opaque);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override;
    QRectF rect() const override { return rect_; }

  private:
    QQuickWindow* window_;
    QImage picture_;
    QRectF rect_;
    bool opaque_ = false;
};

}  // namespace miraty::platform::qt
