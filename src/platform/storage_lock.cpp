/*
 * The constructor makes one flock attempt whose outcome ends up in heldByAnother_ or problem_, and
 * the destructor closes the descriptor, which gives up the lock.
 */
#include "platform/storage_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace miraty::platform {

StorageLock::StorageLock(const std::string& storageDir) {
    const std::string path = storageDir + "/" + kStorageLockName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        problem_ = "the lock file " + path + " cannot be opened: " + std::strerror(errno);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // With LOCK_NB a conflicting lock shows as EWOULDBLOCK; other errors mean that locking itself
    // failed.
    if (rc != 0 && errno == EWOULDBLOCK)
        heldByAnother_ = true;
    else if (rc != 0)
        problem_ = "the lock file " + path + " cannot be locked: " + std::strerror(errno);
}

StorageLock::~StorageLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace miraty::platform
