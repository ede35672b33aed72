#pragma once
// A teacher's login: the account name and password come from the form body alone (never from
// the URL, which proxies and logs keep). The password is checked against the account's hashes;
// wrong ones slow down their address and account (login_limiter.h) and each wrong login and
// each lock is logged with the client's address. A browser that logged in to the account gets a
// device cookie, and with it is locked only by its own wrong tries (device_cookie.h). An unknown
// account costs one hash check like a known one, so timing does not tell which accounts exist.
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
    // Opened: the device cookie to set (name and value).
    std::string deviceCookieName, deviceCookie;
};

class TeacherLogins {
  public:
    using Log = std::function<void(const std::string&)>;
    TeacherLogins(ReportDatabase& database, Log log,
                  LoginLimiter::Clock::time_point (*now)() = LoginLimiter::Clock::now);

    using Cookie = std::function<std::string(const std::string& name)>;
    // form: the URL-encoded request body; cookie: the request's cookie of a name, or "".
    LoginOutcome login(const std::string& address, const std::string& form, const Cookie& cookie,
                       const ServiceConfig& config);
    // Whether the login form's account has a valid device cookie among the request's cookies
    // (microseconds: no password is checked).
    static bool fromKnownDevice(const std::string& form, const Cookie& cookie,
                                const ServiceConfig& config);
    // Whether a script's bearer token is one of the configuration's.
    static bool tokenValid(const std::string& token, const ServiceConfig& config);

  private:
    void wrongFromUnknown(const std::string& address, const std::string& shown,
                          const std::string& account);
    void wrongFromDevice(const std::string& address, const std::string& shown,
                         const std::string& device);

    ReportDatabase& db_;
    Log log_;
    LoginLimiter limiter_;
};

}  // namespace miraty::reportserver
