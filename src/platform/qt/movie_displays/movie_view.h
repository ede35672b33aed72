#pragma once
// The item of the app's scene that shows a movie: a movie display's holder. It shows the last
// picture of the movie's own scene (drawn once per display update when the scene changed, at
// the size the movie has on screen) and passes pointer input on to that scene, at the point of
// the movie the finger is over.
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <optional>
#include <string>

namespace miraty::platform::qt {

class MovieScene;

class MovieView : public QQuickItem {
    Q_OBJECT
  public:
    explicit MovieView(QQuickItem* parent = nullptr);

    // The scene shown from now on (nullptr: none). The scene outlives its time here.
    void show(MovieScene* scene);
    // Draws the scene when it changed or its size on screen did.
    void refresh();
    bool wantsRefresh() const;
    // The point of the app's scene over a point of an item of the shown movie.
    QPointF toAppScene(QQuickItem* movieItem, QPointF point) const;
    // The centre of the named item of the shown movie (dotted names, as the stage's), in the
    // app's scene coordinates; nothing when there is no such item.
    std::optional<QPointF> centreOf(const std::string& dottedName) const;
    const QImage& picture() const { return picture_; }

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

  private:
    double scaleOnScreen() const;
    // Whether each pixel of the picture covers one pixel of the screen.
    bool pixelExact() const;
    void forwardMouse(QMouseEvent* event);

    MovieScene* scene_ = nullptr;
    QImage picture_;
    bool pictureChanged_ = false;  // the paint node shows an older picture
    double drawnScale_ = 0;
};

}  // namespace miraty::platform::qt
