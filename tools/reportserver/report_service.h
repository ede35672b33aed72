#pragma once
// The report service: pupils' report cards in, teachers' pages out.
//   POST /sendkarnameh.php        id1, kar1, grade1 (URL-encoded form, at most 8 KiB); stored
//                                 as one row and answered "result=ok", or 400 and not stored
//                                 when a field is missing, id1 or grade1 is not 1 to 32 ASCII
//                                 letters and digits, or kar1 is not 71 whole numbers 0..4
//   GET  /teachers                   learners with their newest cards (teachers_answers.h)
//   GET  /teachers/learner?id=ID     one learner's history
//   GET  /teachers/report-cards.csv  every stored card (for IT)
//   GET  /teachers/class.csv?class=C a class's learners with their newest grades and means
//   POST /teachers/login, /teachers/logout (a login also sets the device cookie,
//                                 device_cookie.h)
// The teachers' pages need a teacher's session cookie (from the login form) or the header
// "Authorization: Bearer TOKEN" with a token the configuration holds the SHA-256 of.
// With https configured, the teachers' pages are served only on the https listener; report
// cards are taken on both. No state lives in the process: several may share one database.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http_server.h"
#include "report_database.h"
#include "service_config.h"
#include "storage_log.h"
#include "teacher_login.h"

namespace miraty::reportserver {

// The service's listening sockets, bound before anything else is made (a start on a busy port
// leaves nothing behind). Closed when not handed to a service.
struct Listeners {
    int plain = -1, secure = -1;
    Listeners() = default;
    Listeners(Listeners&& other) noexcept;
    Listeners& operator=(Listeners&& other) noexcept;
    ~Listeners();
};
// Binds listen (and config's https listener when it has one); nullopt with a reason.
std::optional<Listeners> bindListeners(const ListenAddress& listen, const ServiceConfig& config,
                                       std::string* error);

class ReportService {
  public:
    // now: the clock of the login limits (a test's manual one).
    ReportService(ReportDatabase& database, ServiceConfig config, HttpLimits limits = {},
                  LoginLimiter::Clock::time_point (*now)() = LoginLimiter::Clock::now);
    ~ReportService();
    ReportService(const ReportService&) = delete;
    ReportService& operator=(const ReportService&) = delete;

    // Binds the plain listener (and the https one when configured) and starts serving;
    // false with a reason in *error.
    bool start(const ListenAddress& listen, std::string* error);
    // The same on sockets bound already, which the service takes over.
    bool start(Listeners listeners, std::string* error);
    void stop();
    // Takes the teachers' passwords and tokens and the session length of config for the
    // requests that come from now on (the listeners stay as they are). When a password line
    // is gone or changed, every teacher's session ends.
    void reload(ServiceConfig config);
    int port() const { return port_; }
    int httpsPort() const { return httpsPort_; }

  private:
    void addRoutes(Routes& server, bool teachers);
    bool authorized(const httplib::Request& req);
    std::shared_ptr<const ServiceConfig> config() const;
    // Logs a failure of that kind of storage with the database's reason, or that it works.
    void storageOutcome(const char* kind, bool worked);

    ReportDatabase& db_;
    mutable std::mutex configMutex_;
    std::shared_ptr<const ServiceConfig> config_;
    TeacherLogins logins_;
    StorageLog storage_;
    HttpLimits limits_;
    std::unique_ptr<Lanes> lanes_;
    std::unique_ptr<ConnectionGuard> guard_;
    std::unique_ptr<HttpServer> plain_, secure_;
    int port_ = 0, httpsPort_ = 0;
};

}  // namespace miraty::reportserver
