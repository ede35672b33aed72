#include "sql_lock_holder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace miraty::test {
namespace {

// The child: holds the lock until the parent writes the delay, then commits. Its exit status
// is 0 when the SQL and the commit succeeded.
[[noreturn]] void holdLock(const std::string& path, const std::string& sql, int fromParent,
                           int toParent) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const char ready = ok ? 'r' : 'e';
    if (::write(toParent, &ready, 1) != 1)
        ::_exit(3);
    int delayMs = 0;
    if (::read(fromParent, &delayMs, sizeof delayMs) != static_cast<ssize_t>(sizeof delayMs))
        delayMs = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    ::_exit(ok ? 0 : 1);
}

}  // namespace

SqlLockHolder::SqlLockHolder(const std::string& path, const std::string& sql) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(down[1]);
        ::close(up[0]);
        holdLock(path, sql, down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    char ready = 0;
    if (pid_ < 0 || ::read(up[0], &ready, 1) != 1 || ready != 'r')
        ADD_FAILURE() << "the lock holder could not take its lock";
    ::close(up[0]);
}

SqlLockHolder::~SqlLockHolder() {
    committed();
}

void SqlLockHolder::release(int delayMs) {
    if (released_ || toChild_ < 0)
        return;
    released_ = true;
    if (::write(toChild_, &delayMs, sizeof delayMs) != static_cast<ssize_t>(sizeof delayMs))
        ADD_FAILURE() << "the lock holder is gone";
    ::close(toChild_);
    toChild_ = -1;
}

bool SqlLockHolder::committed() {
    release();
    if (pid_ > 0) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace miraty::test
