#pragma once
// A picture on a window's scene graph: an image node and its texture, owned here (not every
// scene graph's image node deletes a texture it was told it owns). Made on the thread that draws.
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
        image_->setFiltering(QSGTexture::Linear);
        image_->setSourceRect(QRectF(QPointF(), texture->textureSize()));
        appendChildNode(image_);
    }
    ~PictureNode() override {
        removeChildNode(image_);
        delete image_;
    }
    PictureNode(const PictureNode&) = delete;
    PictureNode& operator=(const PictureNode&) = delete;
    void setRect(const QRectF& rect) { image_->setRect(rect); }

  private:
    std::unique_ptr<QSGTexture> texture_;
    QSGImageNode* image_;
};

}  // namespace miraty::platform::qt
