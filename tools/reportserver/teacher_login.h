#pragma once
// A teacher's login: the account name and password come from the form body alone (never from
// the URL, which proxies and logs keep). The password is checked against the account's hashes;
// wrong ones slow down their address and account (login_limiter.h) and each wrong login and
// each lock is logged with the client's address. An unknown account costs one hash check like
// a known one, so timing does not tell which accounts exist.
#include <functional>
#include <string>

#include "login_limiter.h"
#include "report_database.h"
#include "service_config.h"

namespace miraty::reportserver {

struct LoginOutcome {
    enum class Kind { Opened, Wrong, Locked, Storage };
    Kind kind = Kind::Wrong;
    std::string token;   // Opened: the new session's token, for the cookie
    int retryAfter = 0;  // Locked: seconds
};

class TeacherLogins {
  public:
    using Log = std::function<void(const std::string&)>;
    TeacherLogins(ReportDatabase& database, Log log,
                  LoginLimiter::Clock::time_point (*now)() = LoginLimiter::Clock::now);

    // form: the URL-encoded request body.
    LoginOutcome login(const std::string& address, const std::string& form,
                       const ServiceConfig& config);
    // Whether a script's bearer token is one of the configuration's.
    static bool tokenValid(const std::string& token, const ServiceConfig& config);

  private:
    ReportDatabase& db_;
    Log log_;
    LoginLimiter limiter_;
};

}  // namespace miraty::reportserver
