// Interim movie runtime: displays that hold nothing and never finish loading.
#include "platform/qt/movie_runtime_factory.h"

#include <QQuickItem>

#include "platform/qt/qt_item.h"
#include "platform/qt/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

// Stands in for a movie: it is a real item on the stage, but its playback controls do nothing and
// its frame numbers stay 0.
class EmptyMovieDisplay : public QtItemOf<platform::MovieDisplay> {
public:
    EmptyMovieDisplay(QQuickItem* item, QtStage* stage)
        : QtItemOf<platform::MovieDisplay>(item, stage, true) {}

    // The completion callback is left unnamed and is not called, so nothing may wait for it; the
    // bytes are only counted for the trace line.
    void load(Bytes bytes, std::function<void()>) override {
        trace("movie", "no movie runtime; " + std::to_string(bytes.size()) + " bytes not shown");
    }
    void unload() override {}
    bool loaded() const override { return false; }
    int currentFrame() const override { return 0; }
    int totalFrames() const override { return 0; }
    void play() override {}
    void stop() override {}
    void gotoAndPlay(int) override {}
};

class EmptyMovieRuntime : public platform::MovieRuntime {
public:
    // Only a reference is kept, so the stage must outlive the runtime.
    explicit EmptyMovieRuntime(QtStage& stage) : stage_(stage) {}

    MovieDisplayPtr createDisplay() override {
        // setParent gives the item an owner among QObjects, not a visual parent, so this alone
        // does not show it.
        auto* item = new QQuickItem();
        item->setObjectName("movie");
        item->setParent(stage_.offScreenPool());
        return std::make_shared<EmptyMovieDisplay>(item, &stage_);
    }
    void stopAllSounds() override {}
    void setHost(MovieHost*) override {}

private:
    QtStage& stage_;
};

}  // namespace

// The loop goes unused because these displays have no frames to advance.
std::unique_ptr<platform::MovieRuntime> makeMovieRuntime(QtEventLoop&, QtStage& stage) {
    return std::make_unique<EmptyMovieRuntime>(stage);
}

}  // namespace miraty::platform::qt
