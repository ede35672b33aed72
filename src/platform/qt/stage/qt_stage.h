#pragma once
// The stage on Qt Quick: a 1280 x 720 stage in a window (scaled to fit, the bars beside or
// above and below it in the screen's backdrop colour), a screen layer that holds the QML screen
// of the current timeline position, and an overlay layer above it for the objects put on top,
// which stay across screen changes until they are removed. Full screen on a portrait screen the
// stage is turned a quarter turn clockwise, as an app locked to landscape shows: the pupil
// turns the device a quarter turn anticlockwise to see it upright, and pointer input is turned
// with it (every window point reaches the stage through the same mapping).
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSoundEffect>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/loop/keyed_handlers.h"
#include "platform/qt/stage/qt_item_registry.h"
#include "platform/qt/stage/qt_keyboard_focus.h"
#include "platform/qt/stage/qt_pointer_input.h"
#include "platform/qt/stage/qt_timeline.h"
#include "platform/stage.h"

namespace miraty::platform::qt {

class QtEventLoop;

class QtStage : public QObject, public platform::Stage {
    Q_OBJECT
  public:
    static constexpr double kWidth = 1280;
    static constexpr double kHeight = 720;
    // Colour of the bars around the stage for a screen that names none.
    static constexpr const char* kDefaultBackdrop = "#1b2a5e";

    // screensDir holds timeline.txt, the screen files and library/: the built-in screens
    // module (kScreensResource) or a folder on disk, ending in '/'. The library sounds are the
    // built-in ones (kSoundsResource).
    // fullScreen: the window takes the whole screen; else it opens at the stage's size.
    QtStage(const std::string& screensDir, QtEventLoop& loop, bool fullScreen = false,
            QObject* parent = nullptr);
    ~QtStage() override;

    // --- platform::Stage ---
    int positionCount() const override;
    std::optional<int> positionOf(const std::string& label) const override;
    int currentPosition() const override { return position_; }
    std::string currentLabel() const override;
    void setScript(int position, std::function<void()> script) override;
    void gotoAndStop(const std::string& label) override;
    void gotoPositionAndStop(int position) override;
    void play() override { playing_ = true; }
    void stop() override { playing_ = false; }
    bool playing() const override { return playing_; }
    void nextPosition() override;
    void previousPosition() override;
    ItemPtr item(const std::string& name) override;
    ItemPtr createLibraryClip(const std::string& className) override;
    ContainerPtr createContainer() override;
    void playLibrarySound(const std::string& name) override;
    double width() const override { return kWidth; }
    double height() const override { return kHeight; }
    std::int64_t contentBytesLoaded() const override { return bytesLoaded_; }
    std::int64_t contentBytesTotal() const override { return bytesTotal_; }
    void onKey(const std::string& key, KeyHandler handler) override;
    void onSwipe(const std::string& key, std::function<void(int direction)> handler) override;
    void detachSwipe(const std::string& key) override;
    platform::Speech* speech() override { return speech_; }

    // --- Qt side, for the other parts of this platform and for tests ---
    QQuickWindow* window() const { return window_.get(); }
    QQmlEngine& engine() { return *engine_; }
    QQuickItem* currentScreen() const { return screen_.data(); }
    QtItemRegistry& registry() { return registry_; }
    QtPointerInput& pointerInput() { return input_; }
    QtKeyboardFocus& keyboardFocus() { return *focus_; }
    // What long presses, the focus and the "say" key speak through (nullptr: nothing speaks).
    void setSpeech(platform::Speech* speech);
    QtEventLoop& loop() { return loop_; }
    const QtTimeline& timeline() const { return timeline_; }
    const std::string& screensDir() const { return screensDir_; }

    // A handle of this stage for item (authored: owned = false).
    ItemPtr wrap(QQuickItem* item, bool owned = false);
    // Puts item into the overlay above everything (keeping its place on screen).
    void putOnTop(QQuickItem* item);
    // Takes item off the display. Authored items are destroyed; run-time objects stay while
    // handles hold them.
    void takeOff(QQuickItem* item);
    // Dynamic property that marks objects made at run time.
    static constexpr const char* kOwnedProperty = "miratyOwned";
    // A QML Scale transform for item (non-uniform scaling about its origin).
    QObject* makeScaleTransform(QQuickItem* item);
    bool isOnStage(const QQuickItem* item) const;
    // What a movie shows opaque over the current screen: `by` covers sceneRect (empty: nothing
    // any more). A screen with a `movieCover` property learns it in stage units, and leaves
    // undrawn what lies wholly under it.
    void setMovieCover(const void* by, const QRectF& sceneRect);
    // Holds run-time objects that are off screen (their handles decide their lifetime).
    QObject* offScreenPool() { return &pool_; }

    bool fullScreen() const { return fullScreen_; }
    // The stage shows a quarter turn clockwise (full screen, and the window is portrait).
    bool turned() const { return turned_; }

    QPointF windowToStage(QPointF windowPoint) const;
    QPointF stageToWindow(QPointF stagePoint) const;
    // Centre of an item's bounds (or of its children, for an empty clip) in stage coordinates.
    QPointF stageCentreOf(QQuickItem* item) const;
    // Finds a named object below root, nested names separated by dots.
    static QQuickItem* findNamed(QQuickItem* root, const std::string& dottedName);

    // Names of the library sounds asked for, in order (also when no audio output exists).
    const std::vector<std::string>& playedSounds() const { return playedSounds_; }
    // What the back key does when no key handler suppresses it (default: nothing but a trace).
    void setDefaultBackAction(std::function<void()> action) { backDefault_ = std::move(action); }
    // Keys and pointer events of the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // A position was shown (emitted after its set-up script ran).
    void positionShown(int position);

  private:
    void showPosition(int position);
    QQmlComponent* component(const std::string& relativeFile);
    // A root that declares `position` or `label` receives its place in its group (from 1) and
    // its position's label.
    QQuickItem* instantiate(QQmlComponent* component, int indexInGroup,
                            const std::string& label = "");
    void runScript(int position);
    void onDisplayUpdate();
    // True when the stage acted on the key itself (moved the focus, pressed a control).
    bool handleKey(int qtKey);
    void relayout();
    void makeBars();
    void paintBars();
    void readContentSizes();

    std::string screensDir_;
    QtEventLoop& loop_;
    QtTimeline timeline_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* stageRoot_ = nullptr;
    QQuickItem* screenLayer_ = nullptr;
    QQuickItem* overlay_ = nullptr;
    std::vector<QQuickItem*> bars_;  // left, right, top, bottom of the stage
    QPointer<QQuickItem> screen_;
    const void* coverBy_ = nullptr;  // what last told a movie's cover
    QObject pool_;
    QtItemRegistry registry_;
    QtPointerInput input_;
    std::unique_ptr<QtKeyboardFocus> focus_;
    platform::Speech* speech_ = nullptr;
    std::map<std::string, std::unique_ptr<QQmlComponent>> components_;
    std::map<int, std::function<void()>> scripts_;
    KeyedHandlers<KeyHandler> keyHandlers_;
    std::vector<std::string> playedSounds_;
    std::function<void()> backDefault_;
    int position_ = 0;
    bool fullScreen_ = false;
    bool turned_ = false;
    bool playing_ = false;
    double overlayZ_ = 0;
    std::int64_t bytesLoaded_ = 0;
    std::int64_t bytesTotal_ = 0;
};

}  // namespace miraty::platform::qt
