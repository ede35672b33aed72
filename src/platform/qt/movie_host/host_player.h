#pragma once
// The host's side of playing movies for the app, one request of the app's a line on the
// channel (kChannelFd), each answered by one line that starts with "= ". Before an answer the
// host may send other lines: the movie's calls of the host, its diagnostics, a stopped script,
// and the memory of a new picture. Requests (points and sizes in the movie's own units):
//   load               (with the sealed movie file)  = loaded TOTAL RATE WIDTH HEIGHT | = failed
//   tick SCALE [N]     N display updates (1 unless told), then the picture drawn at SCALE
//                      pixels a unit when it changed (SCALE 0: not drawn)    = state ... DRAWN
//   play | stop | goto FRAME | sounds-off                                    = state ...
//   press X Y | move X Y | release X Y      a pointer on the movie           = state ...
//   centre NAME        the centre of a named item                     = centre X Y | = none
//   ping                                                                     = pong
// where state is "= state FRAME PLAYING WANTS SOUNDS DRAWN IDLE OPAQUE BANDS [TOP BOTTOM]...":
// the current frame, whether it plays, whether the next update changes anything, the sounds
// playing, whether a new picture was drawn, how many of the next display updates change nothing
// at all (no frame entered, no animation or timer running, nothing to draw): the app may hold
// those back and send them with the next tick, or with a tick of scale 0 before any other
// request; whether the last picture is opaque all over (opaque_cover.h); and with a new picture,
// the bands of its rows drawn again (row_bands.h), outside which it is the picture before.
// Other lines:
//   memory W H         (with the descriptor) the picture's memory from now on (shared_frame.h)
//   call evaluate A1 A2 B1 B2 C1 C2 D1 D2 | call home_Clicked
//   sound play FILE | sound stop FILE     the movie starts or stops a sound file of its bundle
//   trace LINE         a diagnostic line of the movie runtime
//   stopped WHY        the host's watchdog stopped the movie's script
#include <string_view>

#include "platform/qt/movie_host/host_limits.h"

namespace miraty::platform::qt {

// The most display updates a host tells the app it may hold back: what passes by the wall clock
// (a picture loaded aside, a wall-clock timer of Qt's) is seen within four updates.
inline constexpr int kMostIdleUpdates = 3;

// Serves the app until it closes the channel or says "quit"; the exit status.
int playForApp(const MovieHostLimits& limits);

// Whether a line of the host's is an answer (its "ready" first line included).
bool isPlayerAnswer(std::string_view line);

}  // namespace miraty::platform::qt
