#pragma once
// A movie host's last wall, entered once Qt is up and the channel to the app is open: a
// seccomp filter that makes the calls below fail with EPERM, whatever code makes them (a decoder
// bug running a movie's bytes as code included): a new socket of any family (UDP, an abstract
// unix socket such as the session bus) or socket pair, running another program, tracing or
// reading and writing another process's memory, signalling any process but the host itself,
// changing how the kernel runs it (personality), the kernel's keyrings, and io_uring (whose
// work the filter would not see). Calls of other machines' ABIs end the host. Not entered
// under a user-mode emulator (MIRATY_EMULATOR set: a cross build's tests).
#include <string>

namespace miraty::platform::qt {

// "" when the filter stands; else a note naming why it could not be entered.
std::string enterMovieHostFilter();

}  // namespace miraty::platform::qt
