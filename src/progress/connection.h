#pragma once
// One SQLite connection to the progress database, as every part of the app opens it: with a
// busy timeout, so a lock another process holds for a moment (a backup tool, a provisioning
// tool, a transaction in flight) is waited for instead of failing at once. Closed when it goes
// out of scope.
#include <string>

struct sqlite3;

namespace miraty::progress {

// How long a statement waits for another connection's lock before it fails with SQLITE_BUSY.
inline constexpr int kBusyTimeoutMs = 3000;

// True for the result codes that say the file itself is damaged or is no database at all
// (SQLITE_CORRUPT, SQLITE_NOTADB, extended codes included); a busy, locked, read-only or
// unopenable file, and an I/O error, are not damage: the file may serve again later.
bool isDamage(int resultCode);

// Opens path with flags (SQLITE_OPEN_*) and sets the busy timeout on the new connection.
// Returns SQLite's result code; *db is set either way (nullptr only when out of memory) and
// must be closed with sqlite3_close.
int openWithBusyTimeout(const std::string& path, int flags, sqlite3** db);

class Connection {
  public:
    Connection(const std::string& path, int flags);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    bool ok() const { return rc_ == 0; }
    // The result code of the open.
    int resultCode() const { return rc_; }
    std::string error() const;

  private:
    sqlite3* db_ = nullptr;
    int rc_;
};

}  // namespace miraty::progress
