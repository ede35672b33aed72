#pragma once
// The producer's check of a folder of movies: every movie file below it is loaded headless in
// the app's own sandbox and watchdog and played from frame 1 to its last frame at full speed
// on a manual clock (a movie that stops itself, an exercise waiting for the learner, is played
// on). Per movie it prints the frames, script errors and warnings, stopped (runaway) scripts,
// missing pictures and sounds, refused reaches and the host calls made.
#include <ostream>
#include <string>

namespace miraty::preview {

struct CheckOptions {
    std::string folder;
    std::string movieExtension = ".mmv";
};

// 0 when every movie is clean, 1 when any movie has an error (or the folder holds none).
// Needs a QGuiApplication.
int checkMovies(const CheckOptions& options, std::ostream& out);

}  // namespace miraty::preview
