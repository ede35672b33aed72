#pragma once
// Fault switches of the development server, per request path, changed while it runs.
// Switches combine: a served replacement can also be cut, slowed or corrupted.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace miraty::devserver {

struct PathFaults {
    std::optional<int> status;             // answer with this status instead
    bool cut = false;                      // announce the full length, send half, close
    bool corrupt = false;                  // change some bytes, keep the length
    bool hold = false;                     // wait for release() before answering
    std::optional<std::string> bytes;      // serve these bytes instead of the file
    std::chrono::milliseconds before{0};   // delay ahead of the headers
    std::chrono::milliseconds between{0};  // delay after each piece of the body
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
    // Wakes every held or delayed answer now (a listener is closing); later ones wait again.
    void interrupt();
    // Wakes every held or delayed answer for good (server shutting down).
    void shutdown();

    // Blocks while path is held; false when interrupted or shut down meanwhile.
    bool waitWhileHeld(const std::string& path);
    // Sleeps for d; false when interrupted or shut down first.
    bool sleepFor(std::chrono::milliseconds d);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, PathFaults> faults_;
    bool stopping_ = false;
    unsigned long epoch_ = 0;  // advanced by interrupt()
};

// Bytes with a few of them changed: same length, different digest.
std::string corrupted(std::string bytes);

}  // namespace miraty::devserver
