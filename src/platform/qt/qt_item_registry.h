#pragma once
// What the platform keeps per display object: pointer handlers (keyed), the progress source it
// follows and the drag in progress. Entries go when their object is destroyed.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/item.h"

namespace miraty::platform::qt {

enum class PointerKind { Press, Release, Click };

class QtItemRegistry : public QObject {
    Q_OBJECT
  public:
    explicit QtItemRegistry(QObject* parent = nullptr) : QObject(parent) {}

    void attach(QQuickItem* item, PointerKind kind, const std::string& key, PointerHandler handler);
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
    void startDrag(QQuickItem* item, const Rect& bounds, QPointF pointerStage);
    void stopDrag(QQuickItem* item);  // nullptr: any drag
    // Moves the dragged object after the pointer (stage coordinates), within its bounds.
    void dragTo(QPointF pointerStage, QQuickItem* stageRoot);
    bool dragging() const { return drag_.item != nullptr; }
    QQuickItem* draggedItem() const { return drag_.item; }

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
    };
    Entry& entry(QQuickItem* item);
    void dropIfEmpty(QQuickItem* item);

    std::unordered_map<QQuickItem*, Entry> entries_;
    Drag drag_;
};

}  // namespace miraty::platform::qt
