#pragma once
// The operating system's walls around a movie host, entered once its movie is read and Qt is
// up: from then on the host may read only Qt's own installation and the system's libraries,
// fonts and process information (never the app's storage, the movie folder or any other file),
// may write, create or remove no file anywhere, may open no TCP connection, and may reach no
// abstract unix socket and signal no process outside its own walls. On Linux this is Landlock;
// where the kernel has none (or an older one without the network part or the scoping), the
// walls it lacks are missing and the note says so. The seccomp filter (host_filter.h) comes on
// top.
#include <string>

namespace miraty::platform::qt {

// "" when every wall stands; else a note naming what the platform could not put up.
std::string enterMovieHostWalls();

}  // namespace miraty::platform::qt
