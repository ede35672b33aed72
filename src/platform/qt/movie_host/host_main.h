#pragma once
// The movie host program: the app's own program started with kMovieHostFlag (and
// "--max-memory MiB"), with its channel to the app as descriptor kChannelFd. It puts up its
// limits and walls, then plays movies for the app (host_player.h) until the app lets it go.
namespace miraty::platform::qt {

inline constexpr const char* kMovieHostFlag = "--movie-host";

// Whether the command line asks for the movie host.
bool isMovieHostCommand(int argc, char** argv);
// Runs the movie host; its exit status.
int runMovieHost(int argc, char** argv);

}  // namespace miraty::platform::qt
