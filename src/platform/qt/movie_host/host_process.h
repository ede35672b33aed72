#pragma once
// The app's side of one movie host process: starts the host program with a socket to the app
// as its file descriptor kChannelFd, passes lines both ways, and kills the host when it does not
// answer within its answer limit or its resident memory grows past its memory limit. Once the
// host has ended, end() tells how (exited, crashed, killed and why), its peak memory and time.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/movie_host/host_channel.h"
#include "platform/qt/movie_host/host_limits.h"

namespace miraty::platform::qt {

inline constexpr int kChannelFd = 3;

struct MovieHostEnd {
    enum class How { Running, NotStarted, Stopped, Exited, Crashed, NoAnswer, OverMemory };
    How how = How::Running;
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::size_t peakBytes = 0;
    double seconds = 0;

    bool clean() const { return how == How::Exited && exitCode == 0; }
    // "" when clean, else one line naming what ended the host ("killed: no answer within 2000
    // ms", "crashed (signal 11, Segmentation fault)", ...).
    std::string reason(const MovieHostLimits& limits) const;
};

class MovieHostProcess {
  public:
    // Whether a line from the host answers the app (a frame, a ping's answer): only answers
    // count against the answer limit; the host's other lines (its calls, diagnostics) do not.
    // The first such line heard is the host's own (it is ready), the others each answer one
    // line sent, in order.
    using IsAnswer = bool (*)(std::string_view line);
    // argv[0] is the host program's path; MIRATY_EMULATOR, where set, goes in front of it
    // (host_launcher.h).
    MovieHostProcess(std::vector<std::string> argv, MovieHostLimits limits,
                     IsAnswer isAnswer = nullptr);
    ~MovieHostProcess();
    MovieHostProcess(const MovieHostProcess&) = delete;
    MovieHostProcess& operator=(const MovieHostProcess&) = delete;

    // Starts the host; false (and end() NotStarted) when it cannot be started.
    bool start();
    // The next line from the host (without its newline); nothing once the host has ended or was
    // killed (end() tells how): when no answer came within the answer limit since the last one
    // (or since the start).
    std::optional<std::string> next();
    // The same without waiting: a line that has come, or nothing. A host that has ended, has
    // not answered within the answer limit the oldest line sent that it still owes an answer,
    // or is over its memory limit is found out here too (then running() is false).
    std::optional<std::string> nextNow();
    // Sends a line to the host, with a descriptor when fd >= 0 (the host gets a copy; fd stays
    // the caller's); false when the host is gone. The answer limit runs from now only when the
    // host owes no earlier answer (a host that does not answer is not kept alive by more lines).
    bool send(std::string_view line, int fd = -1);
    // Whether the host's process stands stopped (a stop signal, a tracer): it answers nothing.
    bool standsStopped() const;
    // The oldest descriptor the host sent that was not taken yet (the caller owns it); -1: none.
    // A descriptor comes with a line of the host's, and is here once that line was given.
    int takeDescriptor();
    // Kills a running host now (the app is done with it): end() then tells Stopped.
    void stop();
    bool running() const { return end_.how == MovieHostEnd::How::Running && pid_ > 0; }
    pid_t pid() const { return pid_; }
    const MovieHostEnd& end() const { return end_; }
    const MovieHostLimits& limits() const { return limits_; }

  private:
    using Clock = std::chrono::steady_clock;
    std::optional<std::string> takeLine();
    std::size_t residentBytes();
    bool overMemory();
    void kill(MovieHostEnd::How why);
    void reap();
    // After the host closed its side: its end, waited for a moment at most (then killed).
    void reapSoon();
    void closeFiles();

    std::vector<std::string> argv_;
    MovieHostLimits limits_;
    IsAnswer isAnswer_;
    Clock::time_point deadline_;
    pid_t pid_ = -1;
    int fd_ = -1;
    int statm_ = -1;  // the host's /proc statm, once opened
    ChannelReader reader_;
    bool eof_ = false;
    bool heard_ = false;  // a line came: the host program runs
    int owed_ = 0;        // answers the host owes to lines sent
    Clock::time_point started_;
    MovieHostEnd end_;
};

}  // namespace miraty::platform::qt
