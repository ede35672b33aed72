#pragma once
// The app's side of one movie played in a movie host process (host_player.h): the host is
// started at once and loads its movie when asked; every request waits for its answer within the
// host's answer limit. A host that does not answer in time, grows past its memory limit or ends
// is gone for good: every request then fails and ended() tells why. What the host sends besides
// its answers is kept for the caller: the movie's calls of the host, its stopped script, the
// picture's memory; its diagnostic lines are traced.
#include <QPointF>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/qt/movie_host/host_process.h"
#include "platform/qt/movie_host/row_bands.h"
#include "platform/qt/movie_host/shared_frame.h"

namespace miraty::platform::qt {

class HostedMovie {
  public:
    // What the movie is at, as the host last told it.
    struct State {
        int totalFrames = 0;
        double frameRate = 0;
        QSizeF size;  // the movie's size in its units
        int currentFrame = 0;
        bool playing = false;
        bool wantsUpdate = false;
        int sounds = 0;
        bool opaque = false;  // the last picture is opaque all over
    };
    // A call of the host made by the movie: "evaluate" with its eight numbers, or "home_Clicked".
    struct Call {
        std::string name;
        std::vector<double> args;
    };

    // hostProgram: the movie host's program (run with --movie-host and the memory limit). Where
    // it runs under the emulator its answer limit grows by its slowdown (host_launcher.h).
    HostedMovie(const std::string& hostProgram, MovieHostLimits limits);

    // Whether the host has started (it may still fail later).
    bool started() const { return started_; }
    // Loads the movie; true once it is shown at frame 1.
    bool load(const Bytes& bytes);
    // One display update; whether a new picture was drawn (at scale pixels a movie unit). An
    // update the host said changes nothing is held back and sent with the next request.
    bool tick(double scale);
    bool play();
    bool stop();
    bool gotoAndPlay(int frame);
    bool stopSounds();
    // A pointer on the movie, at a point in its units: "press", "move" or "release"; whether the
    // host answered.
    bool pointer(const char* kind, QPointF at);
    // The centre of the movie's named item in its units; nothing when there is none.
    std::optional<QPointF> centreOf(const std::string& dottedName);

    const State& state() const { return state_; }
    // The picture the host drew last (nullptr before the first).
    const SharedFrame* picture() const { return picture_ ? &*picture_ : nullptr; }
    // The rows of that picture drawn again by the tick that drew it; the rest is as before.
    const std::vector<RowBand>& drawnRows() const { return drawnRows_; }
    // The calls made since the last take, in order.
    std::vector<Call> takeCalls() { return std::exchange(calls_, {}); }
    // A start (play) or stop of one of the movie's sound files (its name in the bundle).
    struct SoundCue {
        std::string file;
        bool play = false;
    };
    std::vector<SoundCue> takeSoundCues() { return std::exchange(soundCues_, {}); }
    // Why the movie stopped ("" while it runs): its script was stopped or its host ended.
    const std::string& stopped() const { return stopped_; }
    bool alive() const { return process_.running(); }
    // How the host ended, as one line ("" while it runs or when it ended cleanly).
    std::string ended() const { return process_.end().reason(process_.limits()); }
    const MovieHostEnd& end() const { return process_.end(); }
    // The host's process (for measuring what it costs).
    pid_t pid() const { return process_.pid(); }

  private:
    // Sends the request and waits for its answer; nothing once the host is gone.
    std::optional<std::string> request(const std::string& line, int fd = -1);
    std::optional<std::string> sendTick(double scale, int updates);
    std::optional<std::string> requestInTime(const std::string& line);
    bool takeState(const std::optional<std::string>& answer);
    void take(const std::string& line);

    MovieHostProcess process_;
    bool started_ = false;
    State state_;
    std::optional<SharedFrame> picture_;
    std::vector<Call> calls_;
    std::vector<SoundCue> soundCues_;
    std::string stopped_;
    bool drawn_ = false;
    std::vector<RowBand> drawnRows_;
    int idle_ = 0;      // coming updates the host said change nothing
    int heldBack_ = 0;  // such updates not yet sent
    double tickScale_ = 0;
};

}  // namespace miraty::platform::qt
