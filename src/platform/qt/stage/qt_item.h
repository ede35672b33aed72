#pragma once
// Display objects on Qt Quick. A handle holds its QQuickItem weakly: once the item is gone,
// calls do nothing and queries answer neutral values. Handlers, drags and progress sources
// belong to the item itself (kept by the stage), so every handle of one item sees the same ones.
//
// QtItemCore carries the behaviour; QtItemOf<Interface> puts it behind any interface derived
// from platform::Item (Item, Container, MovieDisplay), so a movie display can be written as
//     class MyDisplay : public QtItemOf<platform::MovieDisplay> { ... movie calls ... };
#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <string>

#include "platform/item.h"

namespace miraty::platform::qt {

class QtStage;

// Ownership of an object made at run time (library clip, picture, container, movie display):
// the object is deleted when the last handle goes while it is off screen. On screen (or inside
// a container) it stays until removed.
class OwnedObject {
  public:
    explicit OwnedObject(QQuickItem* item) : item_(item) {}
    ~OwnedObject();
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;

  private:
    QPointer<QQuickItem> item_;
};

class QtItemCore {
  public:
    // owned: the handle shares the ownership of a run-time object; false for authored items.
    QtItemCore(QQuickItem* item, QtStage* stage, bool owned);

    QQuickItem* quickItem() const { return item_.data(); }
    QtStage* stage() const { return stage_.data(); }

    bool alive() const;
    std::string name() const;
    bool visible() const;
    void setVisible(bool visible);
    int state() const;
    void setState(int state);
    double x() const;
    double y() const;
    void setX(double x);
    void setY(double y);
    double scaleX() const;
    double scaleY() const;
    void setScale(double sx, double sy);
    std::string text() const;
    void setText(const std::string& text);
    std::string accessibleName() const;
    ItemPtr child(const std::string& name);
    void onPress(const std::string& key, PointerHandler handler);
    void onRelease(const std::string& key, PointerHandler handler);
    void onClick(const std::string& key, PointerHandler handler);
    void detachPointer(const std::string& key);
    void bringToFront();
    void remove();
    bool onScreen() const;
    void startDrag(const Rect& bounds, bool lockCenter);
    void stopDrag();
    void setScrollBounds(const Rect& bounds);
    void setProgressSource(std::shared_ptr<const ProgressSource> source);

  private:
    QObject* scaleTransform(bool create) const;

    QPointer<QQuickItem> item_;
    QPointer<QtStage> stage_;
    std::shared_ptr<OwnedObject> owner_;
};

// What every handle of this platform offers beside its interface; found with dynamic_cast.
class QtItemAccess {
  public:
    virtual ~QtItemAccess() = default;
    virtual const QtItemCore& qtCore() const = 0;
};

template <class Interface>
class QtItemOf : public Interface, public QtItemAccess {
  public:
    QtItemOf(QQuickItem* item, QtStage* stage, bool owned) : core_(item, stage, owned) {}

    QtItemCore& core() { return core_; }
    const QtItemCore& core() const { return core_; }
    const QtItemCore& qtCore() const override { return core_; }
    QQuickItem* quickItem() const { return core_.quickItem(); }

    bool alive() const override { return core_.alive(); }
    std::string name() const override { return core_.name(); }
    bool visible() const override { return core_.visible(); }
    void setVisible(bool visible) override { core_.setVisible(visible); }
    int state() const override { return core_.state(); }
    void setState(int state) override { core_.setState(state); }
    double x() const override { return core_.x(); }
    double y() const override { return core_.y(); }
    void setX(double x) override { core_.setX(x); }
    void setY(double y) override { core_.setY(y); }
    double scaleX() const override { return core_.scaleX(); }
    double scaleY() const override { return core_.scaleY(); }
    void setScale(double sx, double sy) override { core_.setScale(sx, sy); }
    std::string text() const override { return core_.text(); }
    void setText(const std::string& text) override { core_.setText(text); }
    std::string accessibleName() const override { return core_.accessibleName(); }
    ItemPtr child(const std::string& name) override { return core_.child(name); }
    void onPress(const std::string& key, PointerHandler handler) override {
        core_.onPress(key, std::move(handler));
    }
    void onRelease(const std::string& key, PointerHandler handler) override {
        core_.onRelease(key, std::move(handler));
    }
    void onClick(const std::string& key, PointerHandler handler) override {
        core_.onClick(key, std::move(handler));
    }
    void detachPointer(const std::string& key) override { core_.detachPointer(key); }
    void bringToFront() override { core_.bringToFront(); }
    void remove() override { core_.remove(); }
    bool onScreen() const override { return core_.onScreen(); }
    using Interface::startDrag;
    void startDrag(const Rect& bounds, bool lockCenter) override {
        core_.startDrag(bounds, lockCenter);
    }
    void stopDrag() override { core_.stopDrag(); }
    void setScrollBounds(const Rect& bounds) override { core_.setScrollBounds(bounds); }
    void setProgressSource(std::shared_ptr<const ProgressSource> source) override {
        core_.setProgressSource(std::move(source));
    }

  private:
    QtItemCore core_;
};

// A plain display object.
class QtItem : public QtItemOf<platform::Item> {
  public:
    QtItem(QQuickItem* item, QtStage* stage, bool owned = false)
        : QtItemOf<platform::Item>(item, stage, owned) {}
};

// The QQuickItem behind any handle made by this platform (nullptr for others or dead ones).
QQuickItem* quickItemOf(const platform::Item* item);

}  // namespace miraty::platform::qt
