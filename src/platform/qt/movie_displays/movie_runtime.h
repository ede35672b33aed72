#pragma once
// The movie runtime on Qt Quick: makes movie displays, advances every loaded movie once per
// display update (before the logic's handlers), and stops their sounds. Given a movie host
// program, every movie plays in a host process of its own (hosted_movie_display.h) and, from the
// first movie on, one host is kept warm for the next; without one (tools, the runtime's own
// tests) movies play in this process.
#include <sys/types.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie.h"
#include "platform/qt/movie_host/host_limits.h"

namespace miraty::platform::qt {

class HostedMovie;
class MovieWatchdog;
class QtEventLoop;
struct MovieHostLink;
class RuntimeDisplay;
class QtStage;

// Where movies play: in host processes of hostProgram ("": in this process), within limits.
struct MovieHostOptions {
    std::string hostProgram;
    MovieHostLimits limits;
};

class QtMovieRuntime : public platform::MovieRuntime {
  public:
    QtMovieRuntime(QtStage& stage, QtEventLoop& loop, MovieHostOptions hosts = {});
    ~QtMovieRuntime() override;

    platform::MovieDisplayPtr createDisplay() override;
    void stopAllSounds() override;
    void setHost(platform::MovieHost* host) override;
    std::string movieFileProblem(const Bytes& bytes) const override;
    std::string movieFileProblemAt(const std::string& path, FileCheck check) const override;

    // Sounds of all loaded movies that are playing now.
    int playingSounds() const;
    // Tests on a manual clock: waits until every movie's host has answered all it was asked.
    void waitForHosts();
    // The process of the host kept for the next movie (-1: none yet).
    pid_t spareHostPid() const;

  private:
    template <class Fn>
    void forEachDisplay(Fn fn) const;
    // A resource root used by no other movie ("/movie/17").
    QString nextRoot();
    // Keeps a display made (and drops those gone) for display updates and sounds.
    void keep(std::weak_ptr<RuntimeDisplay> display);
    // The warm host, and a new one started for the next movie.
    std::unique_ptr<HostedMovie> takeHost();

    QtStage& stage_;
    QtEventLoop& loop_;
    std::shared_ptr<MovieHostLink> host_;
    std::shared_ptr<MovieWatchdog> watchdog_;
    MovieHostOptions hosts_;
    std::unique_ptr<HostedMovie> warmHost_;
    std::vector<std::weak_ptr<RuntimeDisplay>> displays_;
    int nextRoot_ = 1;
};

}  // namespace miraty::platform::qt
