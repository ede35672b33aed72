#pragma once
// A display object: an authored item of the shown screen found by instance name, a library
// clip, a picture, a container or a movie display. Handles are weak: once the object is gone
// (its screen was left, or it was removed and destroyed) every call does nothing and every
// query answers a neutral value (false, 0, empty text).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace miraty::platform {

// Pointer position in stage (screen) coordinates, the units of the authored screens.
struct PointerEvent {
    double stageX = 0;
    double stageY = 0;
};
using PointerHandler = std::function<void(const PointerEvent&)>;

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Something a progress bar can follow by itself: bytes received against bytes announced.
class ProgressSource {
  public:
    virtual ~ProgressSource() = default;
    virtual std::int64_t bytesReceived() const = 0;
    virtual std::int64_t bytesTotal() const = 0;  // 0 or less while unknown
};

class Item {
  public:
    virtual ~Item() = default;

    // False once the underlying object is gone.
    virtual bool alive() const = 0;
    virtual std::string name() const = 0;

    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;

    // Numbered states from 1 (markers, star displays, toggles, grade slots).
    virtual int state() const = 0;
    virtual void setState(int state) = 0;

    virtual double x() const = 0;
    virtual double y() const = 0;
    virtual void setX(double x) = 0;
    virtual void setY(double y) = 0;
    virtual double scaleX() const = 0;
    virtual double scaleY() const = 0;
    virtual void setScale(double sx, double sy) = 0;

    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;

    // What a screen reader says for the object (its own accessible name or, when it has none,
    // that of the first thing inside it with one), in Unicode Persian; empty when none.
    virtual std::string accessibleName() const { return {}; }

    // Named child, for nested instance names ("panel_mc" then "updnbt").
    virtual std::shared_ptr<Item> child(const std::string& name) = 0;

    // Pointer handlers, keyed: attaching a key twice leaves one handler.
    virtual void onPress(const std::string& key, PointerHandler handler) = 0;
    virtual void onRelease(const std::string& key, PointerHandler handler) = 0;
    virtual void onClick(const std::string& key, PointerHandler handler) = 0;
    virtual void detachPointer(const std::string& key) = 0;

    // Stacking: moves the object above everything on screen. An authored item put on top
    // stays on screen across screen changes until it is removed.
    virtual void bringToFront() = 0;
    // Takes the object off the screen.
    virtual void remove() = 0;
    virtual bool onScreen() const = 0;

    // Dragging: the object follows the pointer within bounds (in its parent's coordinates)
    // until stopDrag() or a release anywhere; that release also runs the dragged object's own
    // release handlers, wherever on screen it happens. With lockCenter the object first jumps
    // so that its centre lies under the pointer (as far as the bounds let it), as a tap on a
    // seek bar's track puts the knob there.
    virtual void startDrag(const Rect& bounds, bool lockCenter) = 0;
    void startDrag(const Rect& bounds) { startDrag(bounds, false); }
    virtual void stopDrag() = 0;

    // Scrolling a list: from now on the mouse wheel over the object moves it within bounds (in
    // its parent's coordinates), and a drag of it let go while still moving glides on, slowing
    // down, until it comes to rest or meets the bounds. The next press anywhere stops it.
    virtual void setScrollBounds(const Rect& bounds) = 0;

    // Progress bars follow a source by themselves; nullptr clears it.
    virtual void setProgressSource(std::shared_ptr<const ProgressSource> source) = 0;
};

using ItemPtr = std::shared_ptr<Item>;

// A runtime container (the carousel's holder): holds children and shows a window of itself.
class Container : public Item {
  public:
    virtual void addChild(const ItemPtr& child, double x, double y) = 0;
    // Shows only the given rectangle of the container's content, placed at the container's
    // own position (a scroll window).
    virtual void setWindow(const Rect& window) = 0;
};

using ContainerPtr = std::shared_ptr<Container>;

}  // namespace miraty::platform
