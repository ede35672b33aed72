#pragma once
// What the platform keeps per display object: pointer handlers (keyed), the progress source it
// follows, the bounds it scrolls within, and the drag and the glide in progress. Entries go
// when their object is destroyed.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/item.h"
#include "platform/qt/stage/qt_glide.h"

namespace miraty::platform::qt {

enum class PointerKind { Press, Release, Click };

class QtEventLoop;

class QtItemRegistry : public QObject {
    Q_OBJECT
  public:
    explicit QtItemRegistry(QObject* parent = nullptr) : QObject(parent) {}
    ~QtItemRegistry() override;

    void attach(QQuickItem* item, PointerKind kind, const std::string& key, PointerHandler handler);
    // Called when an item gets its first pointer handler (it became a control).
    void setOnWired(std::function<void(QQuickItem*)> onWired) { onWired_ = std::move(onWired); }
    void detach(QQuickItem* item, const std::string& key);
    bool hasHandlers(QQuickItem* item) const;
    // Runs the handlers of kind on item; the item may go away while they run.
    void dispatch(QQuickItem* item, PointerKind kind, const PointerEvent& event);

    void setProgressSource(QQuickItem* item, std::shared_ptr<const ProgressSource> source);
    // Sets `progress` (0..1) of every object that follows a source.
    void updateProgress();
    // Whether updateProgress would change some object's `progress`.
    bool progressChanged() const;

    struct Drag {
        QPointer<QQuickItem> item;
        Rect bounds;
        QPointF itemStart;     // item position when the drag began (parent coordinates)
        QPointF pointerStart;  // pointer position then (stage coordinates)
    };
    // With a stage root the item first jumps so that its centre lies under the pointer.
    void startDrag(QQuickItem* item, const Rect& bounds, QPointF pointerStage,
                   QQuickItem* lockCenterIn = nullptr);
    void stopDrag(QQuickItem* item);  // nullptr: any drag
    // Moves the dragged object after the pointer (stage coordinates), within its bounds.
    void dragTo(QPointF pointerStage, QQuickItem* stageRoot);
    bool dragging() const { return drag_.item != nullptr; }
    QQuickItem* draggedItem() const { return drag_.item; }

    // Scrolling lists: the bounds an item scrolls within (nullopt: it does not scroll).
    void setScrollBounds(QQuickItem* item, const Rect& bounds);
    std::optional<Rect> scrollBounds(QQuickItem* item) const;
    // Moves a scrolling item by delta (parent coordinates), within its bounds.
    void scrollBy(QQuickItem* item, QPointF delta);
    // Lets a scrolling item glide on at velocity (parent units a second); the glide moves at
    // the display updates of loop, attached by glideOn().
    void startGlide(QQuickItem* item, QPointF velocity);
    void stopGlide() { glide_.stop(); }
    bool gliding() const { return glide_.moving(); }
    // The event loop whose display updates move the glides (attached once).
    void glideOn(QtEventLoop& loop);

  private:
    struct Entry {
        struct Keyed {
            std::string key;
            PointerKind kind;
            PointerHandler handler;
        };
        std::vector<Keyed> handlers;
        std::shared_ptr<const ProgressSource> progress;
        double progressShown = -1;  // the value last set; -1: none yet
        std::optional<Rect> scroll;
    };
    Entry& entry(QQuickItem* item);
    void dropIfEmpty(QQuickItem* item);

    std::unordered_map<QQuickItem*, Entry> entries_;
    Drag drag_;
    QtGlide glide_;
    QtEventLoop* glideLoop_ = nullptr;
    std::function<void(QQuickItem*)> onWired_;
};

}  // namespace miraty::platform::qt
