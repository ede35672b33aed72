#pragma once
// A movie display on Qt Quick: a holder item that can be stacked, placed and scaled like any
// display object, and shows at most one movie (one MovieSession) inside.
#include <functional>
#include <memory>

#include "platform/movie.h"
#include "platform/qt/pictures/runtime_display.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {

class MovieItem;
class MovieSession;
class MovieView;
class MovieWatchdog;
class QtEventLoop;
struct MovieHostLink;

class QtMovieDisplay : public QtItemOf<platform::MovieDisplay>, public RuntimeDisplay {
  public:
    // holder: a new run-time item (a MovieView), owned through this handle; roots gives a fresh
    // resource root for every load. A movie whose script outruns the watchdog is unloaded.
    QtMovieDisplay(QQuickItem* holder, QtStage* stage, QtEventLoop& loop,
                   std::shared_ptr<const MovieHostLink> host,
                   std::shared_ptr<MovieWatchdog> watchdog, std::function<QString()> roots);
    ~QtMovieDisplay() override;

    void load(Bytes bytes, std::function<void()> onLoaded) override;
    void unload() override;
    bool loaded() const override;
    int currentFrame() const override;
    int totalFrames() const override;
    void play() override;
    void stop() override;
    void gotoAndPlay(int frame) override;

    void displayUpdate() override;
    bool wantsDisplayUpdate() const override;
    void stopSounds() override;
    int playingSounds() const override;
    // The movie's root, for tests and tools (nullptr while none is shown).
    MovieItem* movie() const;
    // The item of the app's scene that shows the movie.
    MovieView* view() const;
    // Runs fn(movie) as work of the shown movie (watched like its scripts); nothing when none.
    template <class Fn>
    void withMovie(Fn&& fn) const;

  private:
    void shown(std::uint64_t generation, bool ok);
    // Drops the session on a later turn of the event loop: the movie's own script or the
    // session's start may be running now.
    void dropSessionLater();

    QtEventLoop& loop_;
    std::shared_ptr<const MovieHostLink> host_;
    std::shared_ptr<MovieWatchdog> watchdog_;
    std::function<QString()> roots_;
    std::shared_ptr<MovieSession> session_;
    bool ready_ = false;  // the movie is shown and onLoaded has run (or is due)
    std::uint64_t generation_ = 0;
    std::function<void()> onLoaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace miraty::platform::qt
