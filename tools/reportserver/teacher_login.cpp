/*
 * Decides login attempts and checks scripts' tokens. login() reads the account, looks for a valid
 * device cookie, asks limiter_ about a lock, checks the password, then stores a session and
 * returns its token with a fresh device cookie. The cookie decides which counters apply, the
 * device's or those of address and account, and limiter_ keeps them between calls. A failure at
 * any stage returns early, so no token leaves without a stored session.
 */
#include "teacher_login.h"

#include <ctime>

#include "device_cookie.h"
#include "devserver/http.h"
#include "teacher_access.h"

namespace miraty::reportserver {
namespace {

std::string field(const httplib::Params& form, const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? "" : it->second;
}

// The account the login form names; an empty one is the default account.
std::string formAccount(const std::string& body) {
    httplib::Params form;
    httplib::detail::parse_query_text(body, form);
    const std::string account = field(form, "name");
    return account.empty() ? kDefaultAccount : account;
}

}  // namespace

TeacherLogins::TeacherLogins(ReportDatabase& database, Log log,
                             LoginLimiter::Clock::time_point (*now)())
    : db_(database), log_(std::move(log)), limiter_(now) {}

bool TeacherLogins::fromKnownDevice(const std::string& body, const Cookie& cookie,
                                    const ServiceConfig& config) {
    const std::string account = formAccount(body);
    // The name is checked first, so a malformed one is not used to build a cookie name or a key.
    return isAccountName(account) && deviceCookieNonce(cookie(deviceCookieName(account)), account,
                                                       deviceCookieKey(config, account))
                                         .has_value();
}

LoginOutcome TeacherLogins::login(const std::string& address, const std::string& body,
                                  const Cookie& cookie, const ServiceConfig& config) {
    httplib::Params form;
    httplib::detail::parse_query_text(body, form);
    std::string account = formAccount(body);
    const bool named = isAccountName(account);
    // The log gets a fixed phrase for a malformed name, so raw form text does not end up in it.
    const std::string shown = named ? "\"" + account + "\"" : "(not an account name)";
    if (!named)
        account = "?";  // every malformed name counts as one account
    const std::string key = named ? deviceCookieKey(config, account) : "";
    const std::optional<std::string> device =
        named ? deviceCookieNonce(cookie(deviceCookieName(account)), account, key) : std::nullopt;

    // Asked before the password is looked at, so a locked attempt costs no hash and is not counted
    // as another failure. A valid device cookie sidesteps the lock on address and account.
    const auto wait =
        device ? limiter_.deviceLockedFor(*device) : limiter_.lockedFor(address, account);
    if (wait)
        return {LoginOutcome::Kind::Locked, "", *wait, "", ""};

    const std::string secret = field(form, "password");
    bool known = false, ok = false;
    for (const TeacherSecret& s : config.teacherPasswords) {
        if (s.account == account) {
            known = true;
            // An account may have several hashes. verifySecret() stands left of the ||, so each of
            // them is checked even after a match; swapped round, the first match would end the
            // work early.
            ok = verifySecret(secret, s.hash) || ok;
        }
    }
    if (!known && !config.teacherPasswords.empty())
        verifySecret(secret, config.teacherPasswords.front().hash);  // the same time, refused
    if (!ok) {
        device ? wrongFromDevice(address, shown, *device)
               : wrongFromUnknown(address, shown, account);
        return {LoginOutcome::Kind::Wrong, "", 0, "", ""};
    }
    if (device)
        limiter_.deviceSucceeded(*device);
    else
        limiter_.succeeded(address, account);
    const std::string token = newSessionToken();
    // In seconds since 1970; sessionHours of 8 adds 28800.
    const std::int64_t expires =
        static_cast<std::int64_t>(std::time(nullptr)) + config.sessionHours * 3600;
    // The database receives the hash, while the token itself goes out in the outcome alone.
    if (!db_.addSession(tokenHash(token), expires))
        return {LoginOutcome::Kind::Storage, "", 0, "", ""};
    log_("teacher " + shown + " logged in from " + address +
         (device ? " with the device cookie of this account" : ""));
    // The device cookie is given anew, so it lasts from the latest login.
    return {LoginOutcome::Kind::Opened, token, 0, deviceCookieName(account),
            newDeviceCookie(account, key)};
}

void TeacherLogins::wrongFromUnknown(const std::string& address, const std::string& shown,
                                     const std::string& account) {
    const LoginLimiter::Failure f = limiter_.failed(address, account);
    log_("wrong login for account " + shown + " from " + address + " (" +
         std::to_string(f.addressFailures) + " in a row from this address, " +
         std::to_string(f.accountFailures) + " for this account from unknown devices)");
    // A lock above 0 seconds gets a second line of its own, after the one for the wrong login.
    if (f.lock.count() > 0)
        log_("logins from " + address + " and for account " + shown +
             " from unknown devices locked for " + std::to_string(f.lock.count()) + " s");
}

void TeacherLogins::wrongFromDevice(const std::string& address, const std::string& shown,
                                    const std::string& device) {
    // Counts against the cookie alone; the address and account counters are not touched.
    const LoginLimiter::Failure f = limiter_.deviceFailed(device);
    log_("wrong login for account " + shown + " from " + address + " with a device cookie (" +
         std::to_string(f.accountFailures) + " in a row with this cookie)");
    if (f.lock.count() > 0)
        log_("logins with this device cookie of account " + shown + " (from " + address +
             ") locked for " + std::to_string(f.lock.count()) + " s");
}

bool TeacherLogins::tokenValid(const std::string& token, const ServiceConfig& config) {
    const std::string hash = tokenHash(token);
    bool ok = false;
    // Goes through all tokens without stopping at a match. With none configured the answer is
    // false.
    for (const TeacherSecret& t : config.teacherTokens)
        ok = sameDigest(hash, t.hash) || ok;
    return ok;
}

}  // namespace miraty::reportserver
