/*
 * Shows one screen at a time from a timeline of positions, with an overlay above it for items that
 * outlast a screen. Both layers sit in one root item of fixed size, which is scaled, centred and
 * if need be turned to fit the window, so other code can work in stage coordinates. Jumps, steps
 * and play on display updates lead to showPosition, which swaps the screen and runs its set-up
 * script. Window events come in through the event filter and go to the key handlers and keyboard
 * focus, or to the pointer input.
 */
#include "platform/qt/stage/qt_stage.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QQmlContext>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <deque>

#include "platform/qt/loop/guarded_call.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/loop/qt_resources.h"
#include "platform/qt/stage/drawn_bounds.h"
#include "platform/qt/stage/qt_container.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/speech.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Class and sound names become file names: letters, digits and '_' only.
bool plainName(const std::string& name) {
    // The character is taken as unsigned because isalnum is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
}

void traceErrors(const std::string& what, const QList<QQmlError>& errors) {
    for (const QQmlError& e : errors)
        trace("stage", what + ": " + e.toString().toStdString());
}

// Searches level by level, so of two items with the same name the one nearer the root wins. The
// root itself is not compared.
QQuickItem* findDescendant(QQuickItem* root, const QString& name) {
    const QList<QQuickItem*> children = root->childItems();
    std::deque<QQuickItem*> queue(children.begin(), children.end());
    while (!queue.empty()) {
        QQuickItem* item = queue.front();
        queue.pop_front();
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            queue.push_back(child);
    }
    return nullptr;
}

}  // namespace

// File names are appended to screensDir as it stands, so it must end with a slash. The loop is
// kept by reference and must outlive the stage.
QtStage::QtStage(const std::string& screensDir, QtEventLoop& loop, bool fullScreen, QObject* parent)
    : QObject(parent),
      screensDir_(screensDir),
      loop_(loop),
      timeline_(QtTimeline::read(screensDir_ + "timeline.txt")),
      engine_(std::make_unique<QQmlEngine>()),
      window_(std::make_unique<QQuickWindow>()),
      input_(
          registry_, [this] { return stageRoot_; }, [this](QPointF p) { return windowToStage(p); },
          [this] { return loop_.nowMs(); }),
      fullScreen_(fullScreen) {
    window_->setTitle("Miraty");
    window_->resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
    window_->setColor(Qt::white);
    stageRoot_ = new QQuickItem(window_->contentItem());
    stageRoot_->setObjectName("stage");
    stageRoot_->setSize(QSizeF(kWidth, kHeight));
    stageRoot_->setTransformOrigin(QQuickItem::TopLeft);
    stageRoot_->setClip(true);
    screenLayer_ = new QQuickItem(stageRoot_);
    screenLayer_->setObjectName("screen");
    screenLayer_->setSize(QSizeF(kWidth, kHeight));
    overlay_ = new QQuickItem(stageRoot_);
    overlay_->setObjectName("overlay");
    overlay_->setSize(QSizeF(kWidth, kHeight));
    // The overlay lies above the screen layer, its sibling. Changing the screen deletes only what
    // is in the lower layer, so items put on top stay where they are.
    overlay_->setZ(1);
    connect(window_.get(), &QWindow::widthChanged, this, [this] { relayout(); });
    connect(window_.get(), &QWindow::heightChanged, this, [this] { relayout(); });
    makeBars();
    focus_ = std::make_unique<QtKeyboardFocus>(registry_, input_, stageRoot_, *engine_);
    registry_.setOnWired([this](QQuickItem* item) { focus_->controlWired(item); });
    input_.setLongPress(
        {[this](QQuickItem* control) {
             // Tested at each long press, since speech may be set, changed or taken away after
             // construction.
             if (speech_)
                 speech_->say(QtKeyboardFocus::nameOf(control));
         },
         [this](int ms, std::function<void()> fn) { return loop_.after(ms, std::move(fn)); },
         [this](std::uint64_t id) { loop_.cancel(id); }});
    window_->installEventFilter(this);
    loop_.attachPlatformUpdate(
        "stage", [this] { onDisplayUpdate(); },
        [this] { return playing_ || registry_.progressChanged(); });
    loop_.attachPlatformUpdate(
        "focus ring", [this] { focus_->follow(); }, [this] { return focus_->ringOutOfPlace(); });
    readContentSizes();
    if (fullScreen_) {
        // Sized to its screen first: with no window manager (a bare X server) nobody acts on
        // the full-screen state, and the window would keep its first size in the corner.
        if (QScreen* screen = window_->screen())
            window_->setGeometry(screen->geometry());
        window_->showFullScreen();
    } else {
        window_->show();
    }
    relayout();
    // A window drawn by the GPU shows its frames in step with the display: the updates follow
    // them. The software renderer's frames follow nothing, so the timer paces those.
    if (window_->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        loop_.useFrameSignal(window_.get());
}

// Whatever could still call back into the stage is cut off first: the loop's updates, the
// registry's callback and the event filter all lead to members that are torn down below.
QtStage::~QtStage() {
    loop_.detachPlatformUpdate("stage");
    loop_.detachPlatformUpdate("focus ring");
    registry_.setOnWired({});
    window_->removeEventFilter(this);
    delete screen_.data();
    window_.reset();
    for (QObject* child : pool_.children())
        delete child;
    // Components refer to the engine they were made with, so they go before it.
    components_.clear();
    engine_.reset();
}

int QtStage::positionCount() const {
    return timeline_.count();
}

std::optional<int> QtStage::positionOf(const std::string& label) const {
    return timeline_.positionOf(label);
}

std::string QtStage::currentLabel() const {
    return timeline_.labelAt(position_);
}

// Only stores the script, replacing an earlier one for the position. It runs when showPosition
// next reaches that position, not at once, even if the position is on show now.
void QtStage::setScript(int position, std::function<void()> script) {
    scripts_[position] = std::move(script);
}

// An unknown label changes nothing, and play goes on if it was running. A known one rebuilds its
// screen from scratch, even when it is the current one.
void QtStage::gotoAndStop(const std::string& label) {
    const std::optional<int> position = timeline_.positionOf(label);
    if (!position) {
        trace("stage", "no screen labelled " + label);
        return;
    }
    playing_ = false;
    showPosition(*position);
}

void QtStage::gotoPositionAndStop(int position) {
    if (!timeline_.at(position))
        return;
    playing_ = false;
    showPosition(position);
}

// Stops play even at the last position, where there is no step left to make; previousPosition does
// the same at position 1.
void QtStage::nextPosition() {
    playing_ = false;
    if (position_ < timeline_.count())
        showPosition(position_ + 1);
}

void QtStage::previousPosition() {
    playing_ = false;
    if (position_ > 1)
        showPosition(position_ - 1);
}

// Loads each file once and keeps the outcome, good or bad. A file with errors stays in the map, so
// its errors are traced at the first request and later ones just get null.
QQmlComponent* QtStage::component(const std::string& relativeFile) {
    auto it = components_.find(relativeFile);
    if (it == components_.end()) {
        auto c = std::make_unique<QQmlComponent>(
            engine_.get(), resourceOrFileUrl(QString::fromStdString(screensDir_ + relativeFile)),
            QQmlComponent::PreferSynchronous);
        if (c->isError())
            traceErrors(relativeFile, c->errors());
        it = components_.emplace(relativeFile, std::move(c)).first;
    }
    return it->second->isReady() ? it->second.get() : nullptr;
}

// Accepts a null component, so the result of component() can be passed straight in. The item comes
// back without a parent, and the caller must give it one.
QQuickItem* QtStage::instantiate(QQmlComponent* component, int indexInGroup,
                                 const std::string& label) {
    if (!component)
        return nullptr;
    QObject* object = component->beginCreate(engine_->rootContext());
    if (!object) {
        traceErrors(component->url().fileName().toStdString(), component->errors());
        return nullptr;
    }
    // Set between beginCreate and completeCreate, so the screen's bindings and its
    // Component.onCompleted already see the values. The property is looked up first because
    // setProperty would silently add a dynamic one to a screen that declares none.
    if (object->metaObject()->indexOfProperty("position") >= 0)
        object->setProperty("position", indexInGroup);
    if (object->metaObject()->indexOfProperty("label") >= 0)
        object->setProperty("label", QString::fromStdString(label));
    component->completeCreate();
    // Without this the QML engine's garbage collector could delete an item that only C++ still
    // refers to.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        trace("stage", component->url().fileName().toStdString() + " is not a visual item");
        delete object;
    }
    return item;
}

// The order matters: the old screen goes before the new one is built, the bars take their colour
// from the new one, and the script runs once the screen is in place so it can find items by name.
// Focus follows the script, and listeners are told last. If the screen can't be made, the position
// still counts as shown and its script still runs.
void QtStage::showPosition(int position) {
    const TimelinePosition* at = timeline_.at(position);
    if (!at)
        return;
    if (screen_) {
        // A drag must end before the items it may be moving are deleted.
        registry_.stopDrag(nullptr);
        delete screen_.data();
    }
    position_ = position;
    input_.screenChanged();
    const std::string label = timeline_.labelAt(position);
    if (QQuickItem* screen = instantiate(component(at->file), at->indexInGroup, label)) {
        // The parent item decides where the screen is drawn, the QObject parent who deletes it;
        // both are needed.
        screen->setParentItem(screenLayer_);
        screen->setParent(screenLayer_);
        screen_ = screen;
    }
    paintBars();
    runScript(position);
    focus_->screenChanged(screen_);
    emit positionShown(position);
}

void QtStage::runScript(int position) {
    auto it = scripts_.find(position);
    if (it == scripts_.end())
        return;
    const std::function<void()> script = it->second;  // the script may replace itself
    callGuarded("stage", "set-up script", script);
}

// Play advances one position per display update. On the last position it takes one more update to
// notice the end and clear playing_; a script that calls gotoAndStop ends play earlier.
void QtStage::onDisplayUpdate() {
    if (playing_) {
        if (position_ < timeline_.count()) {
            showPosition(position_ + 1);
        } else {
            playing_ = false;
        }
    }
    registry_.updateProgress();
}

// Each part is looked for anywhere below the item found for the part before. "panel.ok" takes the
// first "panel" and then an "ok" inside it; if that panel has none the result is null, even if
// another panel has one. An empty part, as in "a..b", also gives null.
QQuickItem* QtStage::findNamed(QQuickItem* root, const std::string& dottedName) {
    if (!root || dottedName.empty())
        return nullptr;
    QQuickItem* current = root;
    const QStringList parts = QString::fromStdString(dottedName).split('.');
    for (const QString& part : parts) {
        if (part.isEmpty())
            return nullptr;
        current = findDescendant(current, part);
        if (!current)
            return nullptr;
    }
    return current;
}

// The screen is searched before the overlay, so a name present in both means the screen's item.
// With no screen up, the null root simply finds nothing there.
ItemPtr QtStage::item(const std::string& name) {
    QQuickItem* found = findNamed(screen_, name);
    if (!found)
        found = findNamed(overlay_, name);
    return found ? wrap(found) : nullptr;
}

ItemPtr QtStage::wrap(QQuickItem* item, bool owned) {
    if (!item)
        return nullptr;
    return std::make_shared<QtItem>(item, this, owned);
}

ItemPtr QtStage::createLibraryClip(const std::string& className) {
    // With letters, digits and '_' only, the name cannot lead out of the library folder.
    if (!plainName(className)) {
        trace("stage", "no library clip " + className);
        return nullptr;
    }
    QQuickItem* clip = instantiate(component("library/" + className + ".qml"), 1);
    if (!clip)
        return nullptr;
    // The holder is the clip's origin; the authored clip draws itself around its own origin.
    auto* holder = new QQuickItem();
    holder->setObjectName(QString::fromStdString(className));
    // The pool owns the holder while it is off the stage; having no parent item, it is not drawn
    // until something puts it on.
    holder->setParent(&pool_);
    clip->setParentItem(holder);
    clip->setParent(holder);
    return wrap(holder, true);
}

// Unlike a library clip, a container goes onto the overlay at once, above what is already there.
ContainerPtr QtStage::createContainer() {
    QQuickItem* content = nullptr;
    QQuickItem* container = QtContainer::makeItems(&content);
    container->setParent(&pool_);
    auto handle = std::make_shared<QtContainer>(container, content, this);
    putOnTop(container);
    return handle;
}

// Built from QML text because Qt Quick has no public C++ class for Scale. The item owns the
// transform and deletes it, but applying it to the item is left to the caller.
QObject* QtStage::makeScaleTransform(QQuickItem* item) {
    QQmlComponent scale(engine_.get());
    scale.setData("import QtQuick\nScale {}\n", QUrl());
    QObject* transform = scale.create();
    if (!transform) {
        traceErrors("scale", scale.errors());
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(transform, QQmlEngine::CppOwnership);
    transform->setParent(item);
    return transform;
}

void QtStage::playLibrarySound(const std::string& name) {
    // Noted before any check, so the list also holds names whose sound is missing or was not
    // played for want of an output.
    playedSounds_.push_back(name);
    const std::string path = kSoundsResource + name + ".wav";
    // The name is checked first, so an odd one never reaches the file system.
    if (!plainName(name) || !QFileInfo::exists(QString::fromStdString(path))) {
        trace("stage", "no library sound " + name);
        return;
    }
    // Without an audio output there is nothing to play (headless runs).
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    // Each call gets an effect of its own, so the same sound can overlap itself. It deletes itself
    // when playing stops, and on an error, since a sound that fails to load never gets to stop.
    // deleteLater is used because the effect is still emitting its signal.
    auto* effect = new QSoundEffect(this);
    effect->setSource(resourceOrFileUrl(QString::fromStdString(path)));
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    effect->play();
}

void QtStage::putOnTop(QQuickItem* item) {
    if (!item || item == stageRoot_ || item == overlay_ || item == screenLayer_)
        return;
    // An item already on the stage keeps its place: at (10, 5) in an unscaled parent at (100, 50),
    // it lands at (110, 55) on the overlay. One from off the stage has its position taken as stage
    // coordinates. Only the position is carried over, not the parents' scale.
    QPointF position = item->position();
    if (QQuickItem* parent = item->parentItem(); parent && isOnStage(parent))
        position = parent->mapToItem(overlay_, item->position());
    item->setParentItem(overlay_);
    item->setParent(overlay_);
    item->setPosition(position);
    // The counter only grows, so the item put on last lies above the others; putting an item on
    // again raises it.
    item->setZ(++overlayZ_);
}

void QtStage::takeOff(QQuickItem* item) {
    if (!item || item == stageRoot_ || item == overlay_ || item == screenLayer_)
        return;
    registry_.stopDrag(item);
    // The current screen's root only has its drag stopped; showPosition is what deletes it.
    if (item == screen_)
        return;
    // An owned item goes back to the pool and can be put on the stage again. Any other is deleted,
    // so raw pointers to it are invalid after this call.
    if (item->property(kOwnedProperty).toBool()) {
        item->setParentItem(nullptr);
        item->setParent(&pool_);
    } else {
        delete item;  // an authored item leaves for good
    }
}

bool QtStage::isOnStage(const QQuickItem* item) const {
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (p == stageRoot_)
            return true;
    return false;
}

void QtStage::setMovieCover(const void* by, const QRectF& sceneRect) {
    // An empty rectangle withdraws the cover, but only for the one who set it. If B has covered
    // the screen since A did, A's late withdrawal must not clear B's.
    if (sceneRect.isEmpty() && by != coverBy_)
        return;
    coverBy_ = sceneRect.isEmpty() ? nullptr : by;
    if (!screen_)
        return;
    // Only a screen that declares movieCover is told; the others need not know of it.
    const QVariant told = screen_->property("movieCover");
    if (!told.isValid())
        return;
    const QRectF onStage = sceneRect.isEmpty() ? QRectF() : stageRoot_->mapRectFromScene(sceneRect);
    if (told.toRectF() != onStage)
        screen_->setProperty("movieCover", onStage);
}

// Fits the stage into the window without distortion. Were the stage 200 by 100, a window of 500 by
// 200 would give s = min(2.5, 2) = 2, a drawn size of 400 by 200, x = 50 and y = 0, hence a bar of
// 50 on the left and on the right. A full-screen window taller than wide gets the stage turned,
// with its width and height swapped in the sum.
void QtStage::relayout() {
    const double w = window_->width(), h = window_->height();
    turned_ = fullScreen_ && h > w;
    // The stage's extent across and down the window, turned or not.
    const double across = turned_ ? kHeight : kWidth, down = turned_ ? kWidth : kHeight;
    const double s = std::min(w / across, h / down);
    // A window with no width or height yet keeps the last layout, as a scale of 0 could not be
    // mapped back.
    if (s <= 0)
        return;
    const double sw = across * s, sh = down * s;
    const double x = (w - sw) / 2, y = (h - sh) / 2;
    stageRoot_->setScale(s);
    // Turned about its top-left corner, the stage's top edge runs down the window's right side.
    stageRoot_->setRotation(turned_ ? 90 : 0);
    stageRoot_->setPosition(turned_ ? QPointF(x + sw, y) : QPointF(x, y));
    // The bars reach a pixel into the stage, so no seam shows where they meet it.
    const QRectF geometry[] = {{0, 0, x + 1, h},
                               {x + sw - 1, 0, w - x - sw + 1, h},
                               {x, 0, sw, y + 1},
                               {x, y + sh - 1, sw, h - y - sh + 1}};
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        // The bars come in the order left, right, top, bottom: the first two depend on the side
        // margin, the others on the upper one. A margin under half a pixel counts as none.
        const bool needed = (i < 2 ? x : y) >= 0.5;
        bars_[i]->setVisible(needed);
        bars_[i]->setPosition(geometry[i].topLeft());
        bars_[i]->setSize(geometry[i].size());
    }
}

// Bars above the stage around it: nothing drawn outside the stage shows in them, whichever
// renderer draws the window.
void QtStage::makeBars() {
    QQmlComponent bar(engine_.get());
    bar.setData("import QtQuick\nRectangle { visible: false }\n", QUrl());
    for (int i = 0; i < 4; ++i) {
        auto* item = qobject_cast<QQuickItem*>(bar.create());
        if (!item) {
            traceErrors("bars", bar.errors());
            return;
        }
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        item->setParentItem(window_->contentItem());
        item->setParent(window_->contentItem());
        item->setZ(1);
        bars_.push_back(item);
    }
    paintBars();
}

// The current screen names its backdrop colour in a `backdrop` property of its root or of its
// background (the root's first child).
void QtStage::paintBars() {
    QColor colour(kDefaultBackdrop);
    if (screen_) {
        QVariant named = screen_->property("backdrop");
        const QList<QQuickItem*> children = screen_->childItems();
        // The root's own property comes first, and the first child is asked only if the root has
        // none.
        if (!named.isValid() && !children.isEmpty())
            named = children.first()->property("backdrop");
        // A string converts to QColor too, so the result is tested as well: one that names no
        // colour leaves the default.
        if (named.canConvert<QColor>() && named.value<QColor>().isValid())
            colour = named.value<QColor>();
    }
    window_->setColor(colour);
    for (QQuickItem* bar : bars_)
        bar->setProperty("color", colour);
}

// Undoes the offset, scale and turn set by relayout. With x = 50, y = 0 and s = 2, window point
// (150, 20) is stage point (50, 10).
QPointF QtStage::windowToStage(QPointF windowPoint) const {
    return stageRoot_->mapFromScene(windowPoint);
}

QPointF QtStage::stageToWindow(QPointF stagePoint) const {
    return stageRoot_->mapToScene(stagePoint);
}

QPointF QtStage::stageCentreOf(QQuickItem* item) const {
    // Uses what is drawn rather than the item's own size, as the holder of a library clip has no
    // size and its drawing need not be centred on its origin.
    return stageRoot_->mapFromItem(item, drawnBounds(item).center());
}

void QtStage::readContentSizes() {
    // The screens are built in (or, for tests, in one folder) and all of them are there:
    // what is present counts as loaded.
    for (const std::string& file : timeline_.files()) {
        const QFileInfo info(QString::fromStdString(screensDir_ + file));
        if (!info.exists()) {
            trace("stage", "screen file missing: " + file);
            continue;
        }
        bytesTotal_ += info.size();
        bytesLoaded_ += info.size();
    }
}

void QtStage::onKey(const std::string& key, KeyHandler handler) {
    keyHandlers_.attach(key, std::move(handler));
}

void QtStage::onSwipe(const std::string& key, std::function<void(int)> handler) {
    input_.onSwipe(key, std::move(handler));
}

void QtStage::detachSwipe(const std::string& key) {
    input_.detachSwipe(key);
}

void QtStage::setSpeech(platform::Speech* speech) {
    // Not owned: the object must outlive the stage or be taken away first with a null pointer.
    speech_ = speech;
    focus_->setSpeech(speech);
}

namespace {

Key keyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Escape:
        case Qt::Key_Back:
            return Key::Back;
        case Qt::Key_Tab:
            return Key::Tab;
        case Qt::Key_Backtab:
            return Key::BackTab;
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            return Key::Enter;
        case Qt::Key_Space:
            return Key::Space;
        case Qt::Key_F1:
            return Key::SayName;
        default:
            return Key::Other;
    }
}

}  // namespace

// Returns true when the key is used up and must not reach the window. The attached handlers come
// first, and unless one suppresses the default, keyboard focus gets the key or, for back,
// backDefault_ runs. Back returns false on every path.
bool QtStage::handleKey(int qtKey) {
    KeyEvent event;
    event.key = keyOf(qtKey);
    event.isBack = event.key == Key::Back;
    event.code = qtKey;
    bool suppressed = false;
    // Refers to a local variable, so a handler may call it only while it is running, not keep it
    // for later.
    event.suppressDefault = [&suppressed] { suppressed = true; };
    for (const KeyHandler& h : keyHandlers_.snapshot())
        callGuarded("stage", "key handler", h, event);
    // The back key goes on to the window as before, whoever acted on it.
    if (suppressed)
        return event.key != Key::Other && !event.isBack;
    if (!event.isBack)
        return focus_->handleKey(event.key);
    trace("stage", "back key: default action");
    if (backDefault_)
        backDefault_();
    return false;
}

bool QtStage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.get())
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key acts once. Its repeats are swallowed for the keys the stage knows, while
        // those of back and of unknown keys pass on to the window without running a handler.
        if (key->isAutoRepeat())
            return keyOf(key->key()) != Key::Other && keyOf(key->key()) != Key::Back;
        return handleKey(key->key());
    }
    return input_.handle(event);
}

}  // namespace miraty::platform::qt
