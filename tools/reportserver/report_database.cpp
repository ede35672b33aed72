#include "report_database.h"

namespace miraty::reportserver {

std::unique_ptr<ReportDatabase> openSqliteDatabase(const std::string& path, std::string* error);
std::unique_ptr<ReportDatabase> openPostgresDatabase(const std::string& address,
                                                     std::string* error);

bool isPostgresAddress(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ReportDatabase> openReportDatabase(const std::string& address, std::string* error) {
    return isPostgresAddress(address) ? openPostgresDatabase(address, error)
                                      : openSqliteDatabase(address, error);
}

}  // namespace miraty::reportserver
