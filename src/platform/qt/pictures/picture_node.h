#pragma once
// A picture on a window's scene graph: an image node and its texture, owned here (not every
// scene graph's image node deletes a texture it was told it owns). Made on the thread that draws.
#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>
#include <memory>

namespace miraty::platform::qt {

class PictureNode : public QSGNode {
  public:
    PictureNode(QQuickWindow* window, QSGTexture* texture)
        : texture_(texture), image_(window->createImageNode()) {
        image_->setTexture(texture);
        image_->setSourceRect(QRectF(QPointF(), texture->textureSize()));
        appendChildNode(image_);
    }
    ~PictureNode() override {
        removeChildNode(image_);
        delete image_;
    }
    PictureNode(const PictureNode&) = delete;
    PictureNode& operator=(const PictureNode&) = delete;
    // pixelExact: each pixel of the picture covers one pixel of the screen, so it is copied as it
    // stands (smoothing there changes nothing but costs the software renderer most of a frame).
    void setRect(const QRectF& rect, bool pixelExact) {
        image_->setRect(rect);
        image_->setFiltering(pixelExact ? QSGTexture::Nearest : QSGTexture::Linear);
    }

  private:
    std::unique_ptr<QSGTexture> texture_;
    QSGImageNode* image_;
};

// An item's paint node for its picture over rect: old, placed again, while the picture is the
// same; else a new node for picture (nullptr for a null picture), old deleted. opaque: the
// picture covers every pixel, so it is drawn without blending (a texture only says so when told
// outright: without alpha in its options it may still be blended).
inline QSGNode* pictureNodeFor(QSGNode* old, bool pictureChanged, QQuickWindow* window,
                               const QImage& picture, const QRectF& rect, bool pixelExact,
                               bool opaque = false) {
    if (!pictureChanged && old) {
        static_cast<PictureNode*>(old)->setRect(rect, pixelExact);
        return old;
    }
    delete old;
    if (picture.isNull())
        return nullptr;
    QSGTexture* texture = window->createTextureFromImage(
        picture, opaque ? QQuickWindow::TextureIsOpaque : QQuickWindow::TextureHasAlphaChannel);
    if (!texture)
        return nullptr;
    auto* node = new PictureNode(window, texture);
    node->setRect(rect, pixelExact);
    return node;
}

}  // namespace miraty::platform::qt
