#pragma once
// The movie runtime on Qt Quick: makes movie displays, advances every loaded movie once per
// display update (before the logic's handlers), and stops their sounds.
#include <QString>
#include <memory>
#include <vector>

#include "platform/movie.h"

namespace miraty::platform::qt {

class MovieWatchdog;
class QtEventLoop;
struct MovieHostLink;
class QtMovieDisplay;
class QtStage;

class QtMovieRuntime : public platform::MovieRuntime {
  public:
    QtMovieRuntime(QtStage& stage, QtEventLoop& loop);
    ~QtMovieRuntime() override;

    platform::MovieDisplayPtr createDisplay() override;
    void stopAllSounds() override;
    void setHost(platform::MovieHost* host) override;
    std::string movieFileProblem(const Bytes& bytes) const override;

    // Sounds of all loaded movies that are playing now.
    int playingSounds() const;

  private:
    template <class Fn>
    void forEachDisplay(Fn fn) const;

    QtStage& stage_;
    QtEventLoop& loop_;
    std::shared_ptr<MovieHostLink> host_;
    std::shared_ptr<MovieWatchdog> watchdog_;
    std::vector<std::weak_ptr<QtMovieDisplay>> displays_;
    int nextRoot_ = 1;
};

}  // namespace miraty::platform::qt
