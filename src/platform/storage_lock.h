#pragma once
// One copy of the app per storage: an exclusive flock on the file "miraty.lock" in the
// app-private storage directory, taken before the database or any pack is touched and held
// for the whole run. The kernel lets go of it when the process ends in any way (a kill -9
// included), so a lock never outlives its holder and no stale lock stops the next start. The
// descriptor is closed on exec: the app's movie host processes never hold it.
#include <string>

namespace miraty::platform {

// The lock file's name in the storage directory.
inline constexpr const char* kStorageLockName = "miraty.lock";

class StorageLock {
  public:
    // Tries once, without waiting. The storage directory must exist.
    explicit StorageLock(const std::string& storageDir);
    ~StorageLock();
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;

    // True when another copy of the app holds the storage: this one must not touch it.
    bool heldByAnother() const { return heldByAnother_; }
    // Why the lock could not be taken although no other copy holds it (storage that cannot
    // hold the lock file: read-only, no room), or the empty text. The app then runs unlocked,
    // as the rest of its storage allows.
    const std::string& problem() const { return problem_; }

  private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    std::string problem_;
};

}  // namespace miraty::platform
