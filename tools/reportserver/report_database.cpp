#include "report_database.h"

namespace miraty::reportserver {

std::unique_ptr<ReportDatabase> openSqliteDatabase(const std::string& path, std::string* error);
std::unique_ptr<ReportDatabase> openPostgresDatabase(const std::string& address,
                                                     std::string* error);

bool isPostgresAddress(const std::string& spec) {
    return spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ReportDatabase> openReportDatabase(const std::string& spec, std::string* error) {
    return isPostgresAddress(spec) ? openPostgresDatabase(spec, error)
                                   : openSqliteDatabase(spec, error);
}

}  // namespace miraty::reportserver
