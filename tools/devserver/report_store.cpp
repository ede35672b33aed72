/*
 * Keeps received reports in one SQLite table through a single connection. The constructor opens
 * the file and creates the table, or leaves the connection null, which later calls take as
 * failure. Writing and listing hold the same mutex for their whole prepare, step and finalize
 * sequence, so threads take turns on the connection.
 */
#include "report_store.h"

#include <sqlite3.h>

namespace miraty::devserver {
namespace {

// AUTOINCREMENT keeps seq rising, so sorting by it gives the order of arrival even for reports
// received within the same second.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reports ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " received TEXT NOT NULL,"
    " id1 TEXT NOT NULL, kar1 TEXT NOT NULL, grade1 TEXT NOT NULL)";

// Copies the text, since SQLite's pointer lasts only until the next step or finalize. NULL becomes
// an empty string.
std::string column(sqlite3_stmt* st, int i) {
    const unsigned char* text = sqlite3_column_text(st, i);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

ReportStore::ReportStore(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed sqlite3_open can still hand back a handle, which has to be closed too.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // The mutex covers this object alone; when another connection has locked the file, SQLite
    // retries for up to 2 seconds.
    sqlite3_busy_timeout(db_, 2000);
}

ReportStore::~ReportStore() {
    sqlite3_close(db_);
}

bool ReportStore::add(const std::string& id1, const std::string& kar1, const std::string& grade1) {
    std::lock_guard lock(mutex_);
    if (!db_)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO reports (received, id1, kar1, grade1)"
                           " VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now'), ?1, ?2, ?3)",
                           -1, &st, nullptr) != SQLITE_OK)
        return false;
    // Bound values are taken as data, so quotes in a report cannot alter the statement.
    sqlite3_bind_text(st, 1, id1.data(), static_cast<int>(id1.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, kar1.data(), static_cast<int>(kar1.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, grade1.data(), static_cast<int>(grade1.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

std::vector<StoredReport> ReportStore::all() const {
    std::lock_guard lock(mutex_);
    std::vector<StoredReport> reports;
    sqlite3_stmt* st = nullptr;
    if (!db_ ||
        sqlite3_prepare_v2(db_, "SELECT received, id1, kar1, grade1 FROM reports ORDER BY seq", -1,
                           &st, nullptr) != SQLITE_OK)
        return reports;
    while (sqlite3_step(st) == SQLITE_ROW)
        reports.push_back({column(st, 0), column(st, 1), column(st, 2), column(st, 3)});
    sqlite3_finalize(st);
    return reports;
}

}  // namespace miraty::devserver
