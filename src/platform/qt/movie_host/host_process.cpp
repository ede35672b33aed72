#include "platform/qt/movie_host/host_process.h"

#include "platform/qt/movie_host/host_channel.h"
#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movie_host/shared_frame.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace miraty::platform::qt {

namespace {

constexpr int kMemoryPollMs = 25;
// What one look without waiting reads at most (a flood is read on by the next looks).
constexpr int kReadsAtOnce = 64;
// How long a host that closed its side is given to end before it is killed.
constexpr int kEndingMs = 10;

// The host's environment: the app's, with a small sanitizer quarantine so that a sanitizer
// build's host stays near the memory a plain build's uses, and no leak check at its end (it
// traces the process's threads, which the host's seccomp filter refuses).
std::vector<std::string> hostEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=0";
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asan = std::string(*e) + ":quarantine_size_mb=16:detect_leaks=0";
        else
            env.emplace_back(*e);
    }
    env.push_back(asan);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& t : texts)
        list.push_back(t.data());
    list.push_back(nullptr);
    return list;
}

void killGroup(pid_t leader) {
    ::kill(-leader, SIGKILL);
    ::kill(leader, SIGKILL);
}

}  // namespace

std::string MovieHostEnd::reason(const MovieHostLimits& limits) const {
    using H = How;
    switch (how) {
        case H::Running:
        case H::Stopped:
        case H::Exited:
            if (how == H::Exited && exitCode == kOutOfMemoryExit)
                return "stopped: the movie host ran out of memory (limit " +
                       std::to_string(limits.memoryBytes >> 20) + " MiB)";
            return how == H::Exited && exitCode != 0
                       ? "the movie host exited with status " + std::to_string(exitCode)
                       : std::string();
        case H::NotStarted:
            return "the movie host could not be started";
        case H::Crashed:
            return "crashed (signal " + std::to_string(signal) + ", " + ::strsignal(signal) + ")";
        case H::NoAnswer:
            return "killed: no answer within " + std::to_string(limits.answerMs) + " ms";
        case H::OverMemory:
            return "killed: over its memory limit of " + std::to_string(limits.memoryBytes >> 20) +
                   " MiB";
    }
    return {};
}

MovieHostProcess::MovieHostProcess(std::vector<std::string> argv, MovieHostLimits limits,
                                   IsAnswer isAnswer)
    : argv_(std::move(argv)), limits_(limits), isAnswer_(isAnswer) {}

MovieHostProcess::~MovieHostProcess() {
    stop();
}

bool MovieHostProcess::start() {
    int pair[2];
    // A program that cannot run is not started, also where it would go through an emulator
    // (which would start and then end with 127).
    if (argv_.empty() || ::access(argv_[0].c_str(), X_OK) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        end_.how = MovieHostEnd::How::NotStarted;
        return false;
    }
    std::vector<std::string> env = hostEnvironment();
    std::vector<char*> envp = pointers(env);
    // Under a cross build's emulation the host program goes through the emulator too.
    std::vector<std::string> command = launchCommand(argv_);
    std::vector<char*> argvp = pointers(command);
    started_ = Clock::now();
    deadline_ = started_ + std::chrono::milliseconds(limits_.answerMs);
    // Spawned without copying the app's memory tables (a fork of a large app takes the event
    // thread milliseconds): the host leads a process group of its own, so a kill ends whatever
    // it started too, and has the socket as kChannelFd and no other descriptor of the app's.
    if (pair[1] == kChannelFd) {
        // dup2 onto itself would leave it closed on exec.
        const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
        ::close(pair[1]);
        pair[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, pair[1], kChannelFd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, kChannelFd + 1);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, argvp[0], &actions, &attributes, argvp.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    pid_ = failed == 0 ? pid : -1;
    if (pid_ < 0) {
        ::close(pair[0]);
        end_.how = MovieHostEnd::How::NotStarted;
        return false;
    }
    fd_ = pair[0];
    return true;
}

std::optional<std::string> MovieHostProcess::takeLine() {
    auto line = reader_.takeLine();
    if (!line)
        return std::nullopt;
    if (!isAnswer_ || isAnswer_(*line)) {
        if (heard_ && owed_ > 0)
            --owed_;
        deadline_ = Clock::now() + std::chrono::milliseconds(limits_.answerMs);
    }
    heard_ = true;
    return line;
}

// The host's resident memory now, in bytes (0 once it is gone), from its statm file: opened
// once, read again from its start each time (far cheaper than its status file, on every
// request).
std::size_t MovieHostProcess::residentBytes() {
    if (statm_ < 0)
        statm_ = ::open(("/proc/" + std::to_string(pid_) + "/statm").c_str(), O_RDONLY | O_CLOEXEC);
    std::array<char, 128> text{};
    const ssize_t got = statm_ >= 0 ? ::pread(statm_, text.data(), text.size() - 1, 0) : -1;
    unsigned long pages = 0, resident = 0;
    if (got <= 0 || std::sscanf(text.data(), "%lu %lu", &pages, &resident) != 2)
        return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

bool MovieHostProcess::overMemory() {
    // Until the host has spoken it may still be the app's copy from before exec.
    if (!heard_)
        return false;
    const std::size_t now = residentBytes();
    end_.peakBytes = std::max(end_.peakBytes, now);
    return now > limits_.memoryBytes;
}

std::optional<std::string> MovieHostProcess::next() {
    if (auto line = takeLine())
        return line;
    if (!running())
        return std::nullopt;
    while (!eof_) {
        if (overMemory()) {
            kill(MovieHostEnd::How::OverMemory);
            return std::nullopt;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left.count() <= 0) {
            kill(MovieHostEnd::How::NoAnswer);
            return std::nullopt;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kMemoryPollMs)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (!reader_.receive(fd_)) {
            eof_ = true;
            break;
        }
        if (auto line = takeLine())
            return line;
    }
    // The host closed its side: it is ending; it gets the answer limit to do so.
    reap();
    return takeLine();
}

std::optional<std::string> MovieHostProcess::nextNow() {
    if (auto line = takeLine())
        return line;
    if (!running())
        return std::nullopt;
    if (overMemory()) {
        kill(MovieHostEnd::How::OverMemory);
        return std::nullopt;
    }
    for (int reads = 0; reads < kReadsAtOnce && !eof_; ++reads) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        if (!reader_.receive(fd_))
            eof_ = true;
        else if (auto line = takeLine())
            return line;
    }
    if (eof_) {
        reapSoon();
        return takeLine();
    }
    if (owed_ > 0 && Clock::now() >= deadline_)
        kill(MovieHostEnd::How::NoAnswer);
    return std::nullopt;
}

bool MovieHostProcess::standsStopped() const {
    if (pid_ <= 0)
        return false;
    std::array<char, 512> text{};
    const int fd =
        ::open(("/proc/" + std::to_string(pid_) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    // "PID (NAME) STATE ...": the name may hold anything, so the state follows its last ')'.
    const char* close = std::strrchr(text.data(), ')');
    return close && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

int MovieHostProcess::takeDescriptor() {
    return reader_.takeDescriptor();
}

bool MovieHostProcess::send(std::string_view line, int fd) {
    if (!running())
        return false;
    // The host's answer to this is due within the answer limit from now, unless it still owes
    // one: then its clock runs from the answer before.
    if (owed_++ == 0)
        deadline_ = Clock::now() + std::chrono::milliseconds(limits_.answerMs);
    if (fd >= 0)
        return sendWithDescriptor(fd_, line, fd);
    std::string text(line);
    text += '\n';
    return sendAll(fd_, text);
}

void MovieHostProcess::kill(MovieHostEnd::How why) {
    if (pid_ <= 0)
        return;
    killGroup(pid_);
    reap();
    end_.how = why;
}

// The app is done with the host: killed at once, and its end waited for on a thread of its own
// when it takes more than a moment (a large host's memory takes a while to give back).
void MovieHostProcess::stop() {
    if (!running())
        return reap();
    killGroup(pid_);
    end_.how = MovieHostEnd::How::Stopped;
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    for (int i = 0; i < 4 && (done = ::wait4(pid_, &status, WNOHANG, &usage)) == 0; ++i)
        ::usleep(250);
    if (done == pid_)
        end_.peakBytes = std::max(end_.peakBytes, static_cast<std::size_t>(usage.ru_maxrss) << 10);
    else if (done == 0)
        std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
    end_.seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    pid_ = -1;
    closeFiles();
}

void MovieHostProcess::reapSoon() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEndingMs);
    const auto ended = [this] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    };
    while (!ended()) {
        if (Clock::now() >= deadline) {
            // It closed its side and goes on: it answers nothing more.
            killGroup(pid_);
            end_.how = MovieHostEnd::How::NoAnswer;
            break;
        }
        ::usleep(500);
    }
    reap();
}

void MovieHostProcess::reap() {
    if (pid_ <= 0)
        return;
    int status = 0;
    rusage usage{};
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.answerMs);
    pid_t done = 0;
    while ((done = ::wait4(pid_, &status, WNOHANG, &usage)) == 0) {
        if (Clock::now() > deadline) {
            killGroup(pid_);
            done = ::wait4(pid_, &status, 0, &usage);
            end_.how = MovieHostEnd::How::NoAnswer;
            break;
        }
        if (overMemory()) {
            killGroup(pid_);
            done = ::wait4(pid_, &status, 0, &usage);
            end_.how = MovieHostEnd::How::OverMemory;
            break;
        }
        ::usleep(1000);
    }
    if (done == pid_) {
        // Its peak of resident memory, in KiB.
        end_.peakBytes = std::max(end_.peakBytes, static_cast<std::size_t>(usage.ru_maxrss) << 10);
        if (end_.how == MovieHostEnd::How::Running) {
            if (WIFSIGNALED(status)) {
                end_.how = MovieHostEnd::How::Crashed;
                end_.signal = WTERMSIG(status);
            } else {
                end_.how = MovieHostEnd::How::Exited;
                end_.exitCode = WEXITSTATUS(status);
            }
        }
    }
    end_.seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    pid_ = -1;
    closeFiles();
}

void MovieHostProcess::closeFiles() {
    for (int* fd : {&fd_, &statm_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

}  // namespace miraty::platform::qt
