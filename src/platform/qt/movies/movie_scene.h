#pragma once
// The scene a movie lives in: a window of its own, never shown, drawn on request through a
// render control into a picture (the software scene graph paints straight into it; on OpenGL
// the scene is drawn into a texture of a context of its own and read back). A movie's items
// and its window are this scene's: nothing in it leads to the app's items or window.
#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <functional>
#include <memory>

class QEvent;
class QQuickItem;
class QQuickRenderControl;
class QQuickWindow;

namespace miraty::platform::qt {

class DamageProbe;

class MovieScene {
  public:
    MovieScene();
    ~MovieScene();
    MovieScene(const MovieScene&) = delete;
    MovieScene& operator=(const MovieScene&) = delete;

    // The item a movie's root is put into; its coordinates are the movie's stage units.
    QQuickItem* root() const;
    QQuickWindow* window() const { return window_.get(); }
    // The size of what the movie draws, in its units (at least 1 x 1).
    QSizeF contentSize() const;
    // Whether the scene changed since it was last drawn.
    bool dirty() const { return *dirty_; }
    // Memory to draw into for a picture of that many pixels (nullptr: none), kept by its giver
    // until it is asked for memory of another size or the scene goes.
    using PictureMemory = std::function<QImage*(QSize pixels)>;
    // From now on the software scene graph draws straight into memory from memory (a picture
    // shared with another process); the OpenGL one copies its read-back picture into it.
    void drawInto(PictureMemory memory);
    // Draws the scene at scale pixels per movie unit; a null picture when it cannot be drawn.
    QImage render(double scale);
    // The pixels the last render drew again: with memory given (drawInto) and the software scene
    // graph, only what changed; else the whole picture.
    const QRegion& damage() const { return damage_; }
    // Lays out and prepares the items as a drawing would, without drawing (what a check plays):
    // the items load what they draw with (a shader says then whether it loads).
    void polish();
    // Sends a pointer event made for the scene's window; whether an item took it.
    bool deliver(QEvent* event);
    // Scene point (the window's coordinates) of a point of the root.
    QPointF toWindow(QPointF rootPoint) const;

  private:
    struct Gl;
    bool prepare(QSize pixels);
    bool takeTarget(QSize pixels);

    std::unique_ptr<QQuickRenderControl> control_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<Gl> gl_;  // the OpenGL side, when the scene graph draws with OpenGL
    std::shared_ptr<bool> dirty_ = std::make_shared<bool>(true);
    bool initialized_ = false;
    bool failed_ = false;
    QSize pixels_;
    double scale_ = 0;
    QImage picture_;
    PictureMemory memory_;
    QImage* target_ = nullptr;      // the memory drawn into, when it is given
    DamageProbe* probe_ = nullptr;  // on top of the scene once memory is given (the root's)
    QRegion damage_;
};

}  // namespace miraty::platform::qt
