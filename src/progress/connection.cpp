/*
 * Opens SQLite handles with extended result codes and a busy timeout; a failed open can still
 * leave a handle, which carries the error text and needs closing.
 */
#include "progress/connection.h"

#include <sqlite3.h>

namespace miraty::progress {

bool isDamage(int resultCode) {
    // Extended codes keep the primary one in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int openWithBusyTimeout(const std::string& path, int flags, sqlite3** db) {
    const int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
    if (*db != nullptr) {
        sqlite3_extended_result_codes(*db, 1);
        sqlite3_busy_timeout(*db, kBusyTimeoutMs);
    }
    return rc;
}

Connection::Connection(const std::string& path, int flags)
    : rc_(openWithBusyTimeout(path, flags, &db_)) {}

Connection::~Connection() {
    sqlite3_close(db_);
}

std::string Connection::error() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

}  // namespace miraty::progress
