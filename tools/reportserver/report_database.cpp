/*
 * Holds what does not depend on the kind of database: the tally of commits and the latest error,
 * each behind its own mutex, and the choice of database by the address. An address with a
 * PostgreSQL prefix goes to libpq; everything else is taken as an SQLite path.
 */
#include "report_database.h"

namespace miraty::reportserver {

std::unique_ptr<ReportDatabase> openSqliteDatabase(const std::string& path, std::string* error);
std::unique_ptr<ReportDatabase> openPostgresDatabase(const std::string& address,
                                                     std::string* error);

void CommitTally::add(std::size_t cards) {
    std::lock_guard lock(mutex_);
    // Grows on demand: add(3) on an empty tally makes elements 0 to 3 and counts in the last.
    if (counts_.size() <= cards)
        counts_.resize(cards + 1);
    ++counts_[cards];
}

std::vector<std::int64_t> CommitTally::bySize() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::string ReportDatabase::lastError() const {
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void ReportDatabase::noteError(const std::string& reason) {
    std::lock_guard lock(errorMutex_);
    lastError_ = reason;
}

bool isPostgresAddress(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ReportDatabase> openReportDatabase(const std::string& address, std::string* error) {
    return isPostgresAddress(address) ? openPostgresDatabase(address, error)
                                      : openSqliteDatabase(address, error);
}

}  // namespace miraty::reportserver
