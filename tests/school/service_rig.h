#pragma once
// The report service on loopback over a new test database, in this test process:
//   ServiceRig rig(Backend::Postgres);
//   auto res = rig.client().Post("/sendkarnameh.php", form);
//   rig.stored();                                   // what the database holds, in order
#include <memory>
#include <string>
#include <vector>

#include "devserver/http.h"
#include "report_database.h"
#include "report_service.h"
#include "test_databases.h"

namespace miraty::test {

// The teachers' secret of the rigs' configuration: the password of the account "teacher"
// (hashed with few iterations, for speed) and a script's token too.
inline constexpr const char* kTeacherSecret = "blackboard-7-chalk";

// 71 values: value i is (i + shift) % 5, so every position is recognisable.
std::string cyclingValues(int shift = 0);
// A configuration whose one teacher password and one token are kTeacherSecret.
reportserver::ServiceConfig teacherConfig();

class ServiceRig {
  public:
    explicit ServiceRig(Backend backend, reportserver::ServiceConfig config = teacherConfig(),
                        reportserver::HttpLimits limits = {},
                        reportserver::LoginLimiter::Clock::time_point (*now)() =
                            reportserver::LoginLimiter::Clock::now);
    ~ServiceRig();

    int port() const { return service_->port(); }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::unique_ptr<httplib::Client> client() const;
    TestDatabase& database() { return database_; }
    reportserver::ReportDatabase& store() { return *store_; }
    reportserver::ReportService& service() { return *service_; }
    // Posts one report card as the app does; its HTTP status (-1 without an answer).
    int post(const std::string& learnerId, const std::string& values);
    // Every stored card, in arrival order.
    std::vector<reportserver::StoredCard> stored();
    // The CSV export the stored cards make.
    std::string exportOfStored();
    // Logs in with the secret; the session cookie ("miraty_teacher=...") or "" when refused.
    std::string login(const std::string& secret = kTeacherSecret);

  private:
    TestDatabase database_;
    std::unique_ptr<reportserver::ReportDatabase> store_;
    std::unique_ptr<reportserver::ReportService> service_;
};

}  // namespace miraty::test
