/*
 * Keeps per item what its handles attach: pointer handlers, a progress source and scroll bounds.
 * An entry is made when first needed and goes when it holds nothing more or when the item is
 * destroyed. The registry has one drag and one glide at a time, and starting a drag or scrolling
 * stops the glide. Pointer positions arrive in stage coordinates and are converted to those of the
 * item's parent, where the bounds apply.
 */
#include "platform/qt/stage/qt_item_registry.h"

#include <algorithm>

#include "platform/qt/loop/guarded_call.h"
#include "platform/qt/loop/qt_event_loop.h"

namespace miraty::platform::qt {

namespace {
constexpr const char* kGlideKey = "glide";
}  // namespace

QtItemRegistry::~QtItemRegistry() {
    // The loop's callbacks hold this object, so they are taken off before it goes.
    if (glideLoop_)
        glideLoop_->detachPlatformUpdate(kGlideKey);
}

QtItemRegistry::Entry& QtItemRegistry::entry(QQuickItem* item) {
    auto it = entries_.find(item);
    if (it != entries_.end())
        return it->second;
    connect(item, &QObject::destroyed, this, [this, item] {
        // The item is already being torn down, so its address serves only as a key.
        entries_.erase(item);
        if (drag_.item == nullptr)
            drag_ = {};
    });
    return entries_[item];
}

void QtItemRegistry::dropIfEmpty(QQuickItem* item) {
    auto it = entries_.find(item);
    if (it == entries_.end() || !it->second.handlers.empty() || it->second.progress ||
        it->second.scroll)
        return;
    // Otherwise a later entry() for the same item would connect a second time.
    disconnect(item, &QObject::destroyed, this, nullptr);
    entries_.erase(it);
}

void QtItemRegistry::attach(QQuickItem* item, PointerKind kind, const std::string& key,
                            PointerHandler handler) {
    if (!item)
        return;
    Entry& e = entry(item);
    // A repeated key and kind keeps the first handler; to replace it, detach the key first.
    for (const Entry::Keyed& k : e.handlers)
        if (k.key == key && k.kind == kind)
            return;
    const bool first = e.handlers.empty();
    e.handlers.push_back({key, kind, std::move(handler)});
    // onWired_ is called when an item goes from no handlers to one, also after all were detached.
    if (first && onWired_)
        onWired_(item);
}

void QtItemRegistry::detach(QQuickItem* item, const std::string& key) {
    auto it = entries_.find(item);
    if (it == entries_.end())
        return;
    auto& h = it->second.handlers;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Entry::Keyed& k) { return k.key == key; }),
            h.end());
    dropIfEmpty(item);
}

bool QtItemRegistry::hasHandlers(QQuickItem* item) const {
    auto it = entries_.find(item);
    return it != entries_.end() && !it->second.handlers.empty();
}

void QtItemRegistry::dispatch(QQuickItem* item, PointerKind kind, const PointerEvent& event) {
    auto it = entries_.find(item);
    if (it == entries_.end())
        return;
    // Handlers run from a copy, since one may attach, detach or destroy the item, which changes
    // the list. One detached by an earlier handler in this round still runs.
    std::vector<PointerHandler> run;
    for (const Entry::Keyed& k : it->second.handlers)
        if (k.kind == kind)
            run.push_back(k.handler);
    for (const PointerHandler& h : run)
        callGuarded("input", "pointer handler", h, event);
}

void QtItemRegistry::setProgressSource(QQuickItem* item,
                                       std::shared_ptr<const ProgressSource> source) {
    if (!item)
        return;
    if (!source) {
        auto it = entries_.find(item);
        if (it == entries_.end())
            return;
        it->second.progress.reset();
        dropIfEmpty(item);
        return;
    }
    Entry& e = entry(item);
    e.progress = std::move(source);
    // -1 lies outside 0 to 1, so progressChanged() reports true until the first update.
    e.progressShown = -1;
}

namespace {

double progressOf(const ProgressSource& source) {
    const std::int64_t total = source.bytesTotal();
    const std::int64_t received = source.bytesReceived();
    // 50 of 200 bytes gives 0.25, a total of 0 gives 0 without dividing, and 300 of 200 is held at
    // 1.
    const double value = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

void QtItemRegistry::updateProgress() {
    for (auto& [item, e] : entries_) {
        if (!e.progress)
            continue;
        e.progressShown = progressOf(*e.progress);
        item->setProperty("progress", e.progressShown);
    }
}

bool QtItemRegistry::progressChanged() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& kv) {
        const Entry& e = kv.second;
        return e.progress && progressOf(*e.progress) != e.progressShown;
    });
}

void QtItemRegistry::startDrag(QQuickItem* item, const Rect& bounds, QPointF pointerStage,
                               QQuickItem* lockCenterIn) {
    if (!item)
        return;
    glide_.stop();
    if (QQuickItem* parent = item->parentItem(); parent && lockCenterIn) {
        const QPointF centre(item->width() / 2, item->height() / 2);
        // A 40 by 20 item with the pointer at (100, 100) in its parent goes to (80, 90), unless
        // the bounds hold it.
        item->setPosition(
            withinBounds(parent->mapFromItem(lockCenterIn, pointerStage) - centre, bounds));
    }
    drag_.item = item;
    drag_.bounds = bounds;
    // Taken after the centring, so dragTo() measures from where the item now stands.
    drag_.itemStart = item->position();
    drag_.pointerStart = pointerStage;
}

void QtItemRegistry::stopDrag(QQuickItem* item) {
    if (!item || drag_.item == item)
        drag_ = {};
}

void QtItemRegistry::dragTo(QPointF pointerStage, QQuickItem* stageRoot) {
    QQuickItem* item = drag_.item;
    if (!item)
        return;
    QPointF delta = pointerStage - drag_.pointerStart;
    if (QQuickItem* parent = item->parentItem(); parent && stageRoot) {
        // The pointer's movement in the parent's coordinates (the parent may be scaled).
        delta = parent->mapFromItem(stageRoot, pointerStage) -
                parent->mapFromItem(stageRoot, drag_.pointerStart);
    }
    // Counted from the start, not the last position: with x bounded to 0..100 and started at 0, a
    // move of 150 stops at 100, and coming back to 120 leaves it there.
    item->setPosition(withinBounds(drag_.itemStart + delta, drag_.bounds));
}

void QtItemRegistry::setScrollBounds(QQuickItem* item, const Rect& bounds) {
    if (item)
        entry(item).scroll = bounds;
}

std::optional<Rect> QtItemRegistry::scrollBounds(QQuickItem* item) const {
    auto it = entries_.find(item);
    return it == entries_.end() ? std::nullopt : it->second.scroll;
}

void QtItemRegistry::scrollBy(QQuickItem* item, QPointF delta) {
    const std::optional<Rect> bounds = scrollBounds(item);
    if (!bounds)
        return;
    glide_.stop();
    item->setPosition(withinBounds(item->position() + delta, *bounds));
}

void QtItemRegistry::startGlide(QQuickItem* item, QPointF velocity) {
    if (const std::optional<Rect> bounds = scrollBounds(item))
        glide_.start(item, *bounds, velocity);
}

void QtItemRegistry::glideOn(QtEventLoop& loop) {
    // One update serves all lists, since glide_ holds whichever is moving.
    if (glideLoop_)
        return;
    glideLoop_ = &loop;
    loop.attachPlatformUpdate(
        kGlideKey, [this] { glide_.step(1.0 / platform::kDisplayRate); },
        [this] { return glide_.moving(); });
}

}  // namespace miraty::platform::qt
