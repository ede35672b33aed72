#pragma once
// The producer's check of a folder of movies: every movie file below it is played in a movie
// host process of its own, with the app's limits (memory, answer time) and the app's sandbox
// and script watch inside, from frame 1 to its last frame at full speed on a manual clock that
// also drives its animations (a movie that stops itself, an exercise waiting for the learner,
// is played on). Per movie it prints the frames, script errors and warnings (Qt's own included,
// a shader that does not load among them), stopped (runaway) scripts, missing pictures and
// sounds, refused reaches, the host calls made, how the host ended (a crash or a kill names the
// movie, and the check goes on), its peak memory and time.
#include <ostream>
#include <string>

#include "platform/qt/movie_host/host_limits.h"

namespace miraty::preview {

struct CheckOptions {
    std::string folder;
    std::string movieExtension = ".mmv";
    std::string hostProgram;  // the program run as each movie's host (this tool itself)
    platform::qt::MovieHostLimits limits;
};

// 0 when every movie is clean, 1 when any movie has an error (or the folder holds none).
int checkMovies(const CheckOptions& options, std::ostream& out);

// The arguments that make hostProgram check one movie as its host.
inline constexpr const char* kCheckHostFlag = "--check-host";

// In the host: plays one movie file and sends what it did on the host channel. Needs a
// QGuiApplication. The exit status.
int checkInHost(const std::string& file, const platform::qt::MovieHostLimits& limits);

}  // namespace miraty::preview
