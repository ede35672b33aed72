#pragma once
// Fault switches of the development server, per request path, changed while it runs.
// Switches combine: a served replacement can also be cut, slowed or corrupted.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace miraty::devserver {

// An answer that sends the client elsewhere.
struct Redirect {
    int status = 302;
    std::string location;  // as sent in the Location header
};

struct PathFaults {
    std::optional<int> status;                 // answer with this status instead
    std::optional<Redirect> redirect;          // answer with this redirect instead
    bool cut = false;                          // announce the full length, send half, close
    bool corrupt = false;                      // change some bytes, keep the length
    bool hold = false;                         // wait for release() before answering
    std::shared_ptr<const std::string> bytes;  // serve these bytes instead of the file
    std::chrono::milliseconds before{0};       // delay ahead of the headers
    std::chrono::milliseconds between{0};      // delay after each piece of the body
    bool unsized = false;                      // no Content-Length: the body goes out in chunks
    std::optional<std::size_t> pauseAfter;     // stop after this many body bytes until resumed
};

class FaultTable {
  public:
    // Applies change to the switches of path.
    template <typename Change>
    void update(const std::string& path, Change change) {
        std::lock_guard lock(mutex_);
        change(faults_[path]);
        changed_.notify_all();
    }
    PathFaults get(const std::string& path) const;
    void release(const std::string& path);
    void clear();
    // While a listener closes (true until false), held and delayed answers end at once, those
    // starting meanwhile included; afterwards they wait again.
    void setClosing(bool closing);
    // Wakes every held or delayed answer for good (server shutting down).
    void shutdown();

    // Blocks while path is held; false when a listener closes or the server shuts down first.
    bool waitWhileHeld(const std::string& path);
    // Sleeps for d; false when a listener closes or the server shuts down first.
    bool sleepFor(std::chrono::milliseconds d);
    // Blocks an answer that reached its pause until the path's pause is cleared (true) or a
    // listener closes or the server shuts down (false). pausedAnswers counts those blocked now.
    bool waitWhilePaused(const std::string& path);
    int pausedAnswers(const std::string& path) const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, PathFaults> faults_;
    std::map<std::string, int> paused_;
    bool stopping_ = false;
    int closing_ = 0;  // listeners closing now
};

// Bytes with a few of them changed: same length, different digest.
std::string corrupted(std::string bytes);

}  // namespace miraty::devserver
