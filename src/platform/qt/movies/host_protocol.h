#pragma once
// The words the app and a movie host say to each other on their channel, and the numbers both
// ends hold to: one definition, included by the host's player (host_player.h) and the app's side
// (hosted_movie.h). Every message is one line; the host answers each request with one line that
// starts with kAnswer, in the order asked, and may send other lines (its notices) before it.
#include <cstddef>
#include <string_view>

namespace miraty::platform::qt::protocol {

// Requests of the app's (see host_player.h for their arguments and answers).
inline constexpr std::string_view kLoad = "load";
inline constexpr std::string_view kTick = "tick";
inline constexpr std::string_view kPlay = "play";
inline constexpr std::string_view kStop = "stop";
inline constexpr std::string_view kGoto = "goto";
inline constexpr std::string_view kSoundsOff = "sounds-off";
inline constexpr std::string_view kPress = "press";
inline constexpr std::string_view kMove = "move";
inline constexpr std::string_view kRelease = "release";
inline constexpr std::string_view kCentre = "centre";
inline constexpr std::string_view kPing = "ping";
inline constexpr std::string_view kQuit = "quit";

// What starts an answer, and the host's first line once it is ready for its movie.
inline constexpr std::string_view kAnswer = "= ";
inline constexpr std::string_view kReady = "ready";

// The host's notices.
inline constexpr std::string_view kMemory = "memory";    // W H, with the picture's descriptor
inline constexpr std::string_view kCall = "call";        // a call of the movie's (below)
inline constexpr std::string_view kSound = "sound";      // play FILE | stop FILE
inline constexpr std::string_view kTrace = "trace";      // a diagnostic line
inline constexpr std::string_view kStopped = "stopped";  // WHY: the host stopped the movie

// The calls a movie makes of the app: host.evaluate(a1, a2, b1, b2, c1, c2, d1, d2), eight time
// thresholds in seconds, and host.home_Clicked().
inline constexpr std::string_view kEvaluate = "evaluate";
inline constexpr std::string_view kHomeClicked = "home_Clicked";
inline constexpr int kEvaluateArgs = 8;
// The most evaluate calls of one movie's run that reach the app: an exercise gives one score,
// and a movie may hold a few; the rest are refused with a line.
inline constexpr int kMostEvaluatesPerRun = 4;

// The longest line either end takes: a longer one is cut there and ends with kCutMark.
inline constexpr std::size_t kMaxLineBytes = 8 * 1024;
inline constexpr std::string_view kCutMark = " [cut]";
// The most diagnostic lines of a movie passed on in a second; the rest are counted, and the
// count is told in one line when the second is over.
inline constexpr int kMostTraceLinesPerSecond = 100;

// A movie whose frames keep taking longer than this is stopped: kSlowFramesStop of the last
// kSlowFramesWindow pictures asked for took longer than kSlowFrameMs each to come.
inline constexpr int kSlowFrameMs = 250;
inline constexpr int kSlowFramesWindow = 24;
inline constexpr int kSlowFramesStop = 12;

}  // namespace miraty::platform::qt::protocol
