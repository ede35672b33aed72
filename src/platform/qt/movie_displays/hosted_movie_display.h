#pragma once
// A movie display whose movie plays in a movie host process (movie_host/hosted_movie.h): a
// holder item (a HostedMovieView) that can be stacked, placed and scaled like any display
// object, showing the pictures its host draws. Display updates, input, play and stop go to the
// host without waiting for it: its answers are taken on the next display update, so a picture
// not ready by then is shown on a later one and the app's screen answers the learner whatever
// the movie does. The movie's calls come back and reach the app's host on a later turn of the
// event loop. A movie whose script its host stopped, whose pictures keep coming late, or whose
// host ended (crashed, killed by a signal, for no answer or over its memory) is unloaded within
// one display update with one diagnostic line naming why, and nothing of it after that reaches
// the app.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/movie.h"
#include "platform/qt/pictures/runtime_display.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::platform::qt {

class HostedMovie;
class HostedSounds;
class HostedMovieView;
class QtEventLoop;
class QtStage;
struct MovieHostLink;

class HostedMovieDisplay : public QtItemOf<platform::MovieDisplay>, public RuntimeDisplay {
  public:
    // A warm movie host for each load, ready for its movie; roots gives a fresh resource root for
    // each movie's sounds.
    using HostSource = std::function<std::unique_ptr<HostedMovie>()>;
    HostedMovieDisplay(HostedMovieView* holder, QtStage* stage, QtEventLoop& loop,
                       std::shared_ptr<const MovieHostLink> host, HostSource hosts,
                       std::function<QString()> roots);
    ~HostedMovieDisplay() override;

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
    void waitForHost() override;
    // The centre of the named item of the shown movie, in the app's scene coordinates.
    std::optional<QPointF> centreOf(const std::string& dottedName) const;
    HostedMovieView* view() const;
    // The process of the movie's host (-1: none).
    pid_t hostPid() const;

  private:
    // What the host has sent meanwhile: the loaded movie, a new picture, calls.
    void takeAnswers();
    // Once the host has answered the load.
    void finishLoad();
    // After every request: the movie's calls go to the app's host, a stopped movie goes.
    void afterRequest();
    void pointer(const char* kind, QPointF at);

    QtEventLoop& loop_;
    std::shared_ptr<const MovieHostLink> host_;
    HostSource hosts_;
    std::function<QString()> roots_;
    std::unique_ptr<HostedMovie> movie_;
    std::unique_ptr<HostedSounds> sounds_;
    Bytes bytes_;  // the movie's, while it loads
    std::function<void()> onLoaded_;
    bool ready_ = false;
    double drawnScale_ = 0;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace miraty::platform::qt
