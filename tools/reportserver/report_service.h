#pragma once
// The report service: pupils' report cards in, teachers' pages out.
//   POST /sendkarnameh.php        id1, kar1, grade1 (URL-encoded form, at most 64 KiB); stored
//                                 as one row and answered "result=ok", or 400 and not stored
//                                 when a field is missing or kar1 is not 71 whole numbers 0..4
//   GET  /teachers                   learners with their newest cards (teachers_answers.h)
//   GET  /teachers/learner?id=ID     one learner's history
//   GET  /teachers/report-cards.csv  every stored card
//   POST /teachers/login, /teachers/logout
// The teachers' pages need a teacher's session cookie (from the login form) or the header
// "Authorization: Bearer SECRET" with a secret the configuration holds a hash of.
// With https configured, the teachers' pages are served only on the https listener; report
// cards are taken on both. No state lives in the process: several may share one database.
#include <memory>
#include <string>
#include <thread>

#include "devserver/http.h"
#include "report_database.h"
#include "service_config.h"

namespace miraty::reportserver {

class ReportService {
  public:
    ReportService(ReportDatabase& database, ServiceConfig config);
    ~ReportService();
    ReportService(const ReportService&) = delete;
    ReportService& operator=(const ReportService&) = delete;

    // Binds the plain listener (and the https one when configured) and starts serving;
    // false with a reason in *error.
    bool start(const ListenAddress& listen, std::string* error);
    void stop();
    int port() const { return port_; }
    int httpsPort() const { return httpsPort_; }

  private:
    struct Listening {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
    };
    bool open(Listening& l, std::unique_ptr<httplib::Server> server, bool teachers,
              const ListenAddress& at, int* port, std::string* error);
    void addRoutes(httplib::Server& server, bool teachers);
    bool authorized(const httplib::Request& req);

    ReportDatabase& db_;
    ServiceConfig config_;
    Listening plain_, secure_;
    int port_ = 0, httpsPort_ = 0;
};

}  // namespace miraty::reportserver
