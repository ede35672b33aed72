#pragma once
// Another process holding a lock on an SQLite file, as a backup tool, a provisioning tool or a
// second copy of the app would: SQLite's own shell (sqlite3) in a process of its own, which
// opens the file, runs SQL that leaves a transaction open (BEGIN EXCLUSIVE, or BEGIN IMMEDIATE
// with a write in flight), and commits it once released.
#include <sys/types.h>

#include <string>

namespace miraty::test {

class SqlLockHolder {
  public:
    // Returns once the child holds the lock (the SQL ran); a failure fails the test.
    SqlLockHolder(const std::string& path, const std::string& sql);
    // Releases the lock if that was not done, and waits for the child.
    ~SqlLockHolder();
    SqlLockHolder(const SqlLockHolder&) = delete;
    SqlLockHolder& operator=(const SqlLockHolder&) = delete;

    // Tells the child to commit delayMs from now; returns at once.
    void release(int delayMs = 0);
    // Waits for the child; true when its commit succeeded.
    bool committed();

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool released_ = false;
    int status_ = -1;
};

}  // namespace miraty::test
