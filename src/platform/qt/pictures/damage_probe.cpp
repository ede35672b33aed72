/*
 * Gathers the regions the renderer paints again, by way of a render node that draws nothing
 * itself. The item and its node share one region: render() adds each clip it is given, and the
 * item's owner empties the region before a frame and reads it after.
 */
#include "platform/qt/pictures/damage_probe.h"

#include <QSGRenderNode>
#include <limits>

namespace miraty::platform::qt {

namespace {

class ProbeNode : public QSGRenderNode {
  public:
    explicit ProbeNode(std::shared_ptr<QRegion> damage) : damage_(std::move(damage)) {}
    void setRect(const QRectF& rect) { rect_ = rect; }

    // Paints nothing; the clip is what is painted again around it.
    void render(const RenderState* state) override {
        if (const QRegion* clip = state->clipRegion())
            *damage_ += *clip;
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return rect_; }

  private:
    // Shared with the item, so the region stays valid for whichever of the two is destroyed last.
    std::shared_ptr<QRegion> damage_;
    QRectF rect_;
};

}  // namespace

DamageProbe::DamageProbe(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph would not call updatePaintNode(), and there would be no
    // node to ask.
    setFlag(ItemHasContents);
    setZ(std::numeric_limits<qreal>::max());
}

QSGNode* DamageProbe::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = old ? static_cast<ProbeNode*>(old) : new ProbeNode(damage_);
    node->setRect(QRectF(QPointF(), size()));
    return node;
}

}  // namespace miraty::platform::qt
