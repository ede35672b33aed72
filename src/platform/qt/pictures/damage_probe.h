#pragma once
// What the software scene graph drew again in a frame, learnt without reading a pixel: an empty
// item on top of the whole scene, whose render node the renderer calls with the part of the
// scene it repaints (its clip region) and with nothing when nothing under it changed.
#include <QQuickItem>
#include <QRegion>
#include <memory>

namespace miraty::platform::qt {

class DamageProbe : public QQuickItem {
  public:
    explicit DamageProbe(QQuickItem* parent);

    // Before a frame: nothing drawn yet. After it: the pixels of the scene drawn again.
    void forget() { *damage_ = QRegion(); }
    const QRegion& damage() const { return *damage_; }

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

  private:
    std::shared_ptr<QRegion> damage_ = std::make_shared<QRegion>();
};

}  // namespace miraty::platform::qt
