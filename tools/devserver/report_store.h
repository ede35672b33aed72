#pragma once
// The report server's own record of every report card it received, in an SQLite file:
//   reports(seq INTEGER PRIMARY KEY, received TEXT, id1 TEXT, kar1 TEXT, grade1 TEXT)
// Safe to use from several server threads at once (one connection behind a mutex).
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace miraty::devserver {

struct StoredReport {
    std::string received;  // "YYYY-MM-DD HH:MM:SS", UTC
    std::string id1, kar1, grade1;
};

class ReportStore {
  public:
    // Opens (creating when missing) the database file; ok() tells whether that worked.
    explicit ReportStore(const std::string& path);
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    // Stores one report with the current time; false when it could not be written.
    bool add(const std::string& id1, const std::string& kar1, const std::string& grade1);
    // Every stored report, oldest first.
    std::vector<StoredReport> all() const;

  private:
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace miraty::devserver
