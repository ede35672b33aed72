/*
 * Keeps the fault switches of each path and blocks answers on them. One mutex guards everything
 * and one condition variable serves all waits, so a changed switch wakes every waiter and each
 * rechecks its own path. A closing listener or a shutdown ends the waits too, and their result
 * tells the two cases apart.
 */
#include "faults.h"

namespace miraty::devserver {

PathFaults FaultTable::get(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(path);
    return it == faults_.end() ? PathFaults{} : it->second;
}

void FaultTable::release(const std::string& path) {
    update(path, [](PathFaults& f) { f.hold = false; });
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    changed_.notify_all();
}

void FaultTable::shutdown() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

void FaultTable::setClosing(bool closing) {
    std::lock_guard lock(mutex_);
    // A count rather than a flag, as two listeners may close at once: waits block again only when
    // it is back at 0.
    closing_ += closing ? 1 : -1;
    changed_.notify_all();
}

bool FaultTable::waitWhileHeld(const std::string& path) {
    std::unique_lock lock(mutex_);
    bool held = true;
    changed_.wait(lock, [&] {
        auto it = faults_.find(path);
        // Looked up afresh at each wake, since clear() may have erased the entry; a missing one
        // counts as not held.
        held = it != faults_.end() && it->second.hold;
        return stopping_ || closing_ > 0 || !held;
    });
    return !held;
}

bool FaultTable::sleepFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: false after the full time, hence the negation.
    return !changed_.wait_for(lock, d, [&] { return stopping_ || closing_ > 0; });
}

bool FaultTable::waitWhilePaused(const std::string& path) {
    std::unique_lock lock(mutex_);
    ++paused_[path];
    changed_.notify_all();
    bool paused = true;
    changed_.wait(lock, [&] {
        auto it = faults_.find(path);
        paused = it != faults_.end() && it->second.pauseAfter.has_value();
        return stopping_ || closing_ > 0 || !paused;
    });
    --paused_[path];
    return !paused;
}

int FaultTable::pausedAnswers(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = paused_.find(path);
    return it == paused_.end() ? 0 : it->second;
}

std::string corrupted(std::string bytes) {
    if (bytes.empty())
        return "corrupt";
    // Flip bytes spread over the whole body, the first and last included.
    const std::size_t step = bytes.size() / 7 + 1;
    for (std::size_t i = 0; i < bytes.size(); i += step)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    // For 20 bytes step is 3 and the loop ends at index 18, so byte 19 is changed here. For 7
    // bytes step is 2 and the loop reached index 6 itself; a second XOR would restore it.
    if ((bytes.size() - 1) % step != 0)
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
    return bytes;
}

}  // namespace miraty::devserver
