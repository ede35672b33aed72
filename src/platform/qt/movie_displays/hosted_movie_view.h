#pragma once
// The item of the app's scene that shows a movie played in a movie host: a hosted movie
// display's holder. It is the movie's size in the movie's units, shows the last picture its
// host drew (at the size the movie has on screen) and passes a finger or the mouse on to its
// display at the point of the movie it is over.
#include <QImage>
#include <QQuickItem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/movie_host/row_bands.h"

namespace miraty::platform::qt {

class HostedMovieView : public QQuickItem {
    Q_OBJECT
  public:
    // A pointer at a point of the movie: "press", "move" or "release".
    using Pointer = std::function<void(const char* kind, QPointF at)>;
    // The centre of a named item of the movie, in the app's scene coordinates.
    using Centres = std::function<std::optional<QPointF>(const std::string& dottedName)>;
    // What the view covers with an opaque picture, in scene coordinates (empty: nothing).
    using Cover = std::function<void(QRectF sceneRect)>;

    explicit HostedMovieView(QQuickItem* parent = nullptr);

    // Shows a movie of that size from now on (an empty size: none).
    void show(QSizeF movieSize);
    void setPointer(Pointer pointer) { pointer_ = std::move(pointer); }
    void setCentres(Centres centres) { centres_ = std::move(centres); }
    // Told what the view covers each time its picture changes.
    void setCover(Cover cover) { cover_ = std::move(cover); }
    std::optional<QPointF> centreOf(const std::string& dottedName) const {
        return centres_ ? centres_(dottedName) : std::nullopt;
    }
    // The picture shown (nullptr: none).
    const QImage* picture() const { return picture_; }
    // The picture to show from now on; it must stay until the next one (or show()), and change
    // only on the event thread, between this call and the next. opaque: it covers every pixel
    // (drawn without blending, and nothing under it drawn). changedRows: the rows in which it
    // differs from the picture before (nullptr: it may differ anywhere).
    void setPicture(const QImage* picture, bool opaque = false,
                    const std::vector<RowBand>* changedRows = nullptr);
    // Pixels of the screen per movie unit (0 off screen).
    double scaleOnScreen() const;

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

  private:
    bool pixelExact() const;
    // The picture is opaque and nothing above the view fades it.
    bool opaqueOnScreen() const;
    void tellCover();
    bool forward(const char* kind, QPointF at);

    const QImage* picture_ = nullptr;
    bool pictureChanged_ = false;
    bool opaque_ = false;
    std::optional<std::vector<RowBand>> changedRows_;  // since the picture last drawn; none: all
    bool drawnDirect_ = false;                         // the node is a DirectPictureNode
    Pointer pointer_;
    Centres centres_;
    Cover cover_;
};

}  // namespace miraty::platform::qt
