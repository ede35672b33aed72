#pragma once
// The app's side of one movie played in a movie host process (host_player.h): the host is
// started at once and loads its movie when asked. The app's event thread never waits for it:
// requests go out and their answers are taken on the next display update (the waiting calls
// below are for tests and tools). A host that does not answer in time, grows past its memory
// limit or ends is gone for good: every request then fails and ended() tells why; a movie whose
// pictures keep coming late is stopped. What the host sends besides its answers is kept for the
// caller: the movie's calls of the host (a few evaluate calls a run at most), its stopped
// script, the picture's memory; its diagnostic lines are traced, a hundred a second at most.
#include <QImage>
#include <QPointF>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/qt/movie_host/host_channel.h"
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
    enum class Loading { Waiting, Loaded, Failed };

    // hostProgram: the movie host's program (run with --movie-host and the memory limit). Where
    // it runs under the emulator its answer limit grows by its slowdown (host_launcher.h).
    HostedMovie(const std::string& hostProgram, MovieHostLimits limits);

    // Whether the host has started (it may still fail later).
    bool started() const { return started_; }
    // Whether the host can take a movie now: it runs and does not stand stopped.
    bool usable() const { return process_.running() && !process_.standsStopped(); }

    // --- Without waiting (the app's event thread): requests go out and their answers are taken
    // by later calls; at most one display update is on its way at a time.
    // Sends the movie; loading() tells when the host has answered.
    bool startLoad(const Bytes& bytes);
    Loading loading() const { return loading_; }
    // One display update at scale pixels a movie unit, sent after takeAnswers(): held back when
    // the host said it changes nothing, or while an update is still on its way (then it goes
    // with the next, and past what one may carry the movie falls behind).
    void displayUpdate(double scale);
    // Takes what the host has sent, without waiting; whether a new picture came.
    bool takeAnswers();
    // Whether a request has not been answered yet.
    bool waiting() const { return !asked_.empty(); }
    // play, stop, goto FRAME, sounds-off, or a pointer ("press X Y"): sent after the updates
    // held back, not waited for. What play, stop and goto do to the state is taken at once
    // (the frame gone to, whether it plays); answers to what was asked before no longer set it.
    void ask(const std::string& request);

    // --- Waiting for each answer (within the host's answer limit): tests and tools.
    // Waits for every answer owed and takes them; whether the host still runs its movie.
    bool waitForAnswers();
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
    // The last picture the host drew, in the app's own memory (nullptr before the first): the
    // host may draw the next one while this one is shown.
    const QImage* picture() const { return shown_.isNull() ? nullptr : &shown_; }
    // The rows of that picture drawn again by the update that drew it; the rest is as before.
    const std::vector<RowBand>& drawnRows() const { return drawnRows_; }
    // The calls made since the last take, in order.
    std::vector<Call> takeCalls() { return std::exchange(calls_, {}); }
    // A start (play) or stop of one of the movie's sound files (its name in the bundle).
    struct SoundCue {
        std::string file;
        bool play = false;
    };
    std::vector<SoundCue> takeSoundCues() { return std::exchange(soundCues_, {}); }
    // Why the movie stopped ("" while it runs): its script was stopped, its frames were too
    // slow, or its host ended.
    const std::string& stopped() const { return stopped_; }
    bool alive() const { return process_.running(); }
    // How the host ended, as one line ("" while it runs or when it ended cleanly).
    std::string ended() const { return process_.end().reason(process_.limits()); }
    const MovieHostEnd& end() const { return process_.end(); }
    // The host's process (for measuring what it costs).
    pid_t pid() const { return process_.pid(); }

  private:
    using Clock = std::chrono::steady_clock;
    enum class Asked { Load, Tick, State, Centre };
    struct Request {
        Asked kind;
        Clock::time_point sent;
        std::uint64_t number = 0;
    };
    bool send(Asked kind, const std::string& line, int fd = -1);
    void sendTick(double scale, int updates);
    // Sends the updates held back first, so the movie sees a request at the time it came.
    void sendInTime(Asked kind, const std::string& line);
    // One line of the host's: an answer goes to the oldest request, anything else is kept.
    void handle(const std::string& line);
    void answered(const Request& request, const std::string& answer);
    // current: the answer tells where the movie is now (nothing asked since moved it).
    bool takeState(const std::string& answer, bool current);
    void takePicture();
    void countFrameTime(Clock::duration took);
    void take(const std::string& line);
    void takeCall(const std::string& text);
    // Once the host is gone or the movie was stopped: why, once.
    void noteEnd();

    MovieHostProcess process_;
    bool started_ = false;
    Loading loading_ = Loading::Waiting;
    State state_;
    std::optional<SharedFrame> frame_;  // the memory the host draws into
    QImage shown_;                      // the last picture, copied out of it
    bool newPicture_ = false;           // since the last display update
    bool answered_ = false;             // the last request's answer was understood
    std::optional<QPointF> centre_;
    std::deque<Request> asked_;
    std::uint64_t sent_ = 0;       // requests sent
    std::uint64_t stateFrom_ = 0;  // the first request whose answer tells the frame again
    std::deque<bool> slowFrames_;  // of the last pictures asked for, which came late
    std::vector<Call> calls_;
    int evaluates_ = 0;
    std::vector<SoundCue> soundCues_;
    LineRateCap traces_;
    std::string stopped_;
    std::vector<RowBand> drawnRows_;
    int idle_ = 0;      // coming updates the host said change nothing
    int heldBack_ = 0;  // such updates not yet sent
    double tickScale_ = 0;
};

}  // namespace miraty::platform::qt
