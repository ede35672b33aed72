/*
 * Serves the pupils' report card posts and the teachers' pages over HTTP and, when configured,
 * HTTPS. start() builds the lanes and the connection guard, then one server per port on top of
 * them, and addRoutes() gives each its handlers. A handler checks the request, calls the database
 * and reports through storageOutcome() how that went. The configuration is an immutable object
 * behind a shared pointer, so reload() can replace it while requests still use the old one. stop()
 * takes everything down in the reverse order of dependence.
 */
#include "report_service.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "class_summary.h"
#include "devserver/report_card.h"
#include "provision.h"
#include "service_log.h"
#include "teacher_access.h"
#include "teachers_answers.h"
#include "teachers_page.h"

namespace miraty::reportserver {
namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kCookie = "miraty_teacher";
// Both the rows asked of the database and the rows written per piece of an export. A larger number
// means fewer queries but more memory for each running export.
constexpr int kExportPiece = 1000;
// The kinds of storage work that storageOutcome() tells apart when it reports success or failure.
constexpr const char* kCardStorage = "storing report cards";
constexpr const char* kPageStorage = "reading for the teachers' pages";
constexpr const char* kSessionStorage = "teachers' sessions";

// Whole seconds since 1970, the unit in which the database keeps the sessions' expiry.
std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void answerForm(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, kFormType);
}

// Headers of every teachers' page: not kept by caches, not framed, no scripts.
void privatePage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Frame-Options", "DENY");
    // Everything is forbidden except what follows: inline styles, and forms that post back to this
    // service, which the login form needs.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(html, kHtmlType);
}

// Sent to the browser in seconds: 365 * 24 * 3600 = 31536000.
constexpr int kDeviceCookieDays = 365;

// The value of the request's cookie of that name, or "".
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string cookies = req.get_header_value("Cookie");
    // The "=" belongs to the key, so looking for "a" does not find "ab=1". In "x=1; a=2" the
    // pieces are "x=1" and " a=2"; the second loses its leading space, matches "a=" and yields
    // "2". The first match wins.
    const std::string key = name + "=";
    for (std::size_t start = 0; start < cookies.size();) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos)
            end = cookies.size();
        std::string part = cookies.substr(start, end - start);
        // For a piece of spaces only, find_first_not_of gives npos and the whole piece is erased,
        // so it matches nothing.
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind(key, 0) == 0)
            return part.substr(key.size());
        start = end + 1;
    }
    return "";
}

// The session token of the request's cookie, or "".
std::string sessionToken(const httplib::Request& req) {
    return cookieValue(req, kCookie);
}

// Why a post is refused, or "" when it is a report card.
std::string refusal(const httplib::Request& req) {
    // Names the first field that is absent: a post with only id1 is answered with "missing=kar1".
    for (const char* field : {"id1", "kar1", "grade1"})
        if (!req.has_param(field))
            return std::string("missing=") + field;
    // The id and the edition are shown to teachers and identify the pupil: only the plain
    // letters and digits the provisioning tool writes, so no text can pose as another.
    if (!provision::validLearnerId(req.get_param_value("id1")))
        return "malformed=id1";
    if (!provision::validLearnerId(req.get_param_value("grade1")))
        return "malformed=grade1";
    // Parsed only to check it; the handler stores the text as it was posted.
    if (!devserver::parseReportValues(req.get_param_value("kar1")))
        return "malformed=kar1";
    return "";
}

// The whole text of a file, or nullopt.
std::optional<std::string> fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// now is the clock handed to the login limiter, so the limiter's waiting times can run on a clock
// of the caller's choice. Nothing listens until start().
ReportService::ReportService(ReportDatabase& database, ServiceConfig config, HttpLimits limits,
                             LoginLimiter::Clock::time_point (*now)())
    : db_(database),
      config_(std::make_shared<const ServiceConfig>(std::move(config))),
      logins_(database, logLine, now),
      storage_(logLine),
      limits_(limits) {}

// The returned pointer keeps that configuration alive after a reload. A handler that needs several
// values to agree should call this once and keep the result, as the login does.
std::shared_ptr<const ServiceConfig> ReportService::config() const {
    std::lock_guard lock(configMutex_);
    return config_;
}

// Changes the configuration of a running service. Ports, certificate and the routes' choice
// between HTTP and HTTPS were settled in start() and stay as they are until the next one.
void ReportService::reload(ServiceConfig config) {
    const auto old = this->config();
    bool withdrawn = false;
    for (const TeacherSecret& before : old->teacherPasswords) {
        bool kept = false;
        // Account and hash must both match, so a changed password counts as withdrawn and a newly
        // added one does not. From A:h1, B:h2 to A:h1, B:h3, the pair B:h2 is gone and the
        // sessions end.
        for (const TeacherSecret& now : config.teacherPasswords)
            kept = kept || (now.account == before.account && now.hash == before.hash);
        withdrawn = withdrawn || !kept;
    }
    {
        std::lock_guard lock(configMutex_);
        config_ = std::make_shared<const ServiceConfig>(std::move(config));
    }
    // Comes after the exchange, so whoever is sent back to the login page is checked against the
    // new passwords. Sessions do not record which password opened them here, hence all of them
    // end.
    if (withdrawn)
        db_.removeAllSessions();
    logLine(std::string("configuration reloaded") +
            (withdrawn ? "; a password was withdrawn, so every teacher's session ended" : ""));
}

ReportService::~ReportService() {
    // Does no harm after an earlier stop(): the pointers are null by then and each step passes
    // over them.
    stop();
}

// The source is left with -1 in both places, so its destructor does not close descriptors that now
// belong here.
Listeners::Listeners(Listeners&& other) noexcept
    : plain(std::exchange(other.plain, -1)), secure(std::exchange(other.secure, -1)) {}

// The descriptors held before pass to other and are closed when it is destroyed.
Listeners& Listeners::operator=(Listeners&& other) noexcept {
    std::swap(plain, other.plain);
    std::swap(secure, other.secure);
    return *this;
}

Listeners::~Listeners() {
    for (int fd : {plain, secure})
        if (fd >= 0)
            ::close(fd);
}

std::optional<Listeners> bindListeners(const ListenAddress& listen, const ServiceConfig& config,
                                       std::string* error) {
    Listeners bound;
    bound.plain = bindListener(listen, error);
    if (bound.plain < 0)
        return std::nullopt;
    // httpsListen is read only when https() holds. If the second bind fails, bound goes out of
    // scope and closes the plain listener too.
    if (config.https() && (bound.secure = bindListener(*config.httpsListen, error)) < 0)
        return std::nullopt;
    return bound;
}

bool ReportService::start(const ListenAddress& listen, std::string* error) {
    auto listeners = bindListeners(listen, *config(), error);
    // Listeners that no server has taken over are closed by their destructor, whichever step
    // fails.
    return listeners && start(std::move(*listeners), error);
}

bool ReportService::start(Listeners listeners, std::string* error) {
    // Made before the servers, which are built on them; both ports share the same lanes and the
    // same guard.
    lanes_ = std::make_unique<Lanes>();
    guard_ = std::make_unique<ConnectionGuard>(limits_, logLine);
    Routes plainRoutes;
    const auto config = this->config();
    // With HTTPS configured, the plain port takes only the card posts, so passwords and teachers'
    // pages go over the encrypted port alone.
    addRoutes(plainRoutes, !config->https());
    plain_ = std::make_unique<HttpServer>(std::move(plainRoutes), *lanes_, *guard_, limits_);
    // std::exchange gives the descriptor away and leaves -1 behind, so listeners does not close it
    // a second time. The null pointer stands where the secure server gets its certificate.
    if (!plain_->start(std::exchange(listeners.plain, -1), nullptr, error)) {
        stop();
        return false;
    }
    port_ = plain_->port();
    if (!config->https())
        return true;
    const auto certificate = fileText(config->tlsCertificate);
    const auto key = fileText(config->tlsKey);
    // The plain server is already running at this point, so stop() has to take it down again.
    if (!certificate || !key) {
        if (error)
            *error = "cannot read the TLS certificate or key";
        stop();
        return false;
    }
    const TlsPem pem{*certificate, *key};
    Routes secureRoutes;
    addRoutes(secureRoutes, true);
    secure_ = std::make_unique<HttpServer>(std::move(secureRoutes), *lanes_, *guard_, limits_);
    if (!secure_->start(std::exchange(listeners.secure, -1), &pem, error)) {
        stop();
        return false;
    }
    httpsPort_ = secure_->port();
    return true;
}

// No new connections, every request taken answered, then the listeners closed.
void ReportService::stop() {
    // The order matters: with no new requests coming in, the lanes can finish what they have, and
    // only then are the servers given up to two seconds each to send the last answers. After a
    // start that failed halfway some of the pointers are null.
    for (HttpServer* s : {plain_.get(), secure_.get()})
        if (s)
            s->quiesce();
    if (lanes_)
        lanes_->stop();
    for (HttpServer* s : {plain_.get(), secure_.get()})
        if (s)
            s->finishAnswers(std::chrono::seconds(2));
    // The servers go before the lanes and the guard they were built on.
    plain_.reset();
    secure_.reset();
    lanes_.reset();
    guard_.reset();
}

void ReportService::storageOutcome(const char* kind, bool worked) {
    if (worked)
        storage_.worked(kind);
    else
        storage_.failed(kind, db_.lastError());
}

bool ReportService::authorized(const httplib::Request& req) {
    const std::string token = sessionToken(req);
    // The database knows only the token's hash. Without a cookie it is not asked at all.
    if (!token.empty() && db_.sessionValid(tokenHash(token), now()))
        return true;
    const std::string auth = req.get_header_value("Authorization");
    // "Bearer " is 7 characters long, so the token starts at position 7. This way in also stays
    // open to a request whose session cookie has expired.
    return auth.rfind("Bearer ", 0) == 0 && TeacherLogins::tokenValid(auth.substr(7), *config());
}

// Every server takes the card posts; the teachers' routes are added only when teachers is true.
void ReportService::addRoutes(Routes& server, bool teachers) {
    server.Post(
        "/sendkarnameh.php",
        [this](const httplib::Request& req, httplib::Response& res) {
            // Refused before the database is touched, so a malformed post does not count as a
            // storage failure.
            const std::string why = refusal(req);
            if (!why.empty())
                return answerForm(res, 400, "result=error&" + why);
            // In the field order of IncomingCard: id, values, grade, sender.
            const IncomingCard card{req.get_param_value("id1"), req.get_param_value("kar1"),
                                    req.get_param_value("grade1"), req.remote_addr};
            const bool stored = db_.add(card);
            storageOutcome(kCardStorage, stored);
            // 503 rather than 400: the card itself was in order, so sending it again later can
            // succeed.
            if (!stored)
                return answerForm(res, 503, "result=error&reason=storage");
            answerForm(res, 200, "result=ok");
        },
        Lane::Cards);
    if (!teachers)
        return;

    // Captured by the login handler, which marks its cookies Secure only when HTTPS is configured;
    // over plain HTTP a browser would not keep such a cookie.
    const bool secure = config()->https();
    server.Post(
        "/teachers/login",
        [this, secure](const httplib::Request& req, httplib::Response& res) {
            // One snapshot for the whole login, so the password check and the session length come
            // from the same configuration even if a reload happens in between.
            const auto config = this->config();
            const LoginOutcome outcome = logins_.login(
                req.remote_addr, req.body,
                [&](const std::string& name) { return cookieValue(req, name); }, *config);
            // Only Opened leaves the switch; the other outcomes answer and return, so no cookie is
            // set for them.
            switch (outcome.kind) {
                case LoginOutcome::Kind::Locked:
                    res.set_header("Retry-After", std::to_string(outcome.retryAfter));
                    return privatePage(
                        res, 429,
                        loginPage("تلاش‌های نادرست زیاد بود؛ " +
                                  persianDigits(std::to_string(outcome.retryAfter)) +
                                  " ثانیهٔ دیگر دوباره امتحان کنید."));
                case LoginOutcome::Kind::Wrong:
                    return privatePage(res, 401, loginPage("رمز درست نیست."));
                case LoginOutcome::Kind::Storage:
                    storageOutcome(kSessionStorage, false);
                    return privatePage(res, 503, loginPage("پایگاه داده در دسترس نیست."));
                case LoginOutcome::Kind::Opened:
                    storageOutcome(kSessionStorage, true);
                    break;
            }
            // Max-Age counts seconds: 8 hours become 28800.
            const int seconds = config->sessionHours * 3600;
            res.set_header("Set-Cookie",
                           std::string(kCookie) + "=" + outcome.token +
                               "; Path=/teachers; HttpOnly; SameSite=Strict; Max-Age=" +
                               std::to_string(seconds) + (secure ? "; Secure" : ""));
            // Adds a second Set-Cookie header and does not replace the first. The narrower path
            // means the browser sends this cookie only with logins, and it outlasts the session.
            res.set_header("Set-Cookie", outcome.deviceCookieName + "=" + outcome.deviceCookie +
                                             "; Path=/teachers/login; HttpOnly; SameSite=Strict;"
                                             " Max-Age=" +
                                             std::to_string(kDeviceCookieDays * 24 * 3600) +
                                             (secure ? "; Secure" : ""));
            // 303 makes the browser fetch the page with GET, so reloading it does not post the
            // password again.
            res.set_redirect("/teachers", 303);
        },
        [this](const httplib::Request& req) {
            // Runs to choose the lane, ahead of the login itself: devices recognized by their
            // cookie wait apart from all other logins.
            const bool known = TeacherLogins::fromKnownDevice(
                req.body, [&](const std::string& name) { return cookieValue(req, name); },
                *config());
            return known ? Lane::KnownDevices : Lane::Logins;
        });
    server.Post("/teachers/logout", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = sessionToken(req);
        // Ends the session in the database as well, so a copy of the token stops working too.
        if (!token.empty())
            db_.removeSession(tokenHash(token));
        // Max-Age=0 deletes the cookie, but only because the path is the one it was set with.
        res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/teachers; Max-Age=0");
        res.set_redirect("/teachers", 303);
    });
    server.Get("/teachers", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req))
            return privatePage(res, 401, loginPage(""));
        const PageAnswer answer =
            overviewAnswer(db_, [&](const std::string& name) { return req.get_param_value(name); });
        // Only 503 counts as a storage failure; any other status means the database did answer.
        storageOutcome(kPageStorage, answer.status != 503);
        privatePage(res, answer.status, answer.html);
    });
    server.Get("/teachers/learner", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req))
            return privatePage(res, 401, loginPage(""));
        const PageAnswer answer =
            learnerAnswer(db_, [&](const std::string& name) { return req.get_param_value(name); });
        storageOutcome(kPageStorage, answer.status != 503);
        privatePage(res, answer.status, answer.html);
    });
    server.Get("/teachers/class.csv", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req))
            return privatePage(res, 401, loginPage(""));
        res.set_header("Cache-Control", "no-store");
        res.set_header("Content-Disposition", "attachment; filename=\"class.csv\"");
        // A piece of kExportPiece learners at a time, in the order of their names.
        auto query = std::make_shared<OverviewQuery>();
        // Copied here because the provider below runs after this handler has returned. The shared
        // pointer lets its repeated calls go on from the same place.
        query->className = req.get_param_value("class");
        query->sortColumn = 1;
        query->limit = kExportPiece;
        // Marks that the header line has not been sent; the first call sends it and sets the
        // offset to 0.
        query->offset = -1;
        res.set_chunked_content_provider(
            "text/csv; charset=utf-8", [this, query](std::size_t, httplib::DataSink& sink) {
                if (query->offset < 0) {
                    query->offset = 0;
                    const std::string header = classCsvHeader();
                    return sink.write(header.data(), header.size());
                }
                const auto piece = db_.overview(*query);
                storageOutcome(kPageStorage, piece.has_value());
                if (!piece)
                    return false;  // the export ends unfinished rather than looking complete
                // With 1500 learners the offsets 0 and 1000 give 1000 and 500 rows, and offset
                // 2000 gives none, which ends the export.
                if (piece->rows.empty()) {
                    sink.done();
                    return true;
                }
                std::string lines;
                for (const OverviewRow& row : piece->rows)
                    lines += classCsvLine(row);
                query->offset += query->limit;
                return sink.write(lines.data(), lines.size());
            });
    });
    server.Get(
        "/teachers/report-cards.csv", [this](const httplib::Request& req, httplib::Response& res) {
            if (!authorized(req))
                return privatePage(res, 401, loginPage(""));
            res.set_header("Cache-Control", "no-store");
            res.set_header("Content-Disposition", "attachment; filename=\"report-cards.csv\"");
            // Sent in pieces of kExportPiece cards, so memory stays small however many there are.
            auto after = std::make_shared<std::int64_t>(-1);
            res.set_chunked_content_provider(
                "text/csv; charset=utf-8", [this, after](std::size_t, httplib::DataSink& sink) {
                    // A negative value means the header is still to be sent; it goes out without a
                    // query, and the cards follow from the next call on.
                    if (*after < 0) {
                        *after = 0;
                        const std::string header = csvHeader();
                        return sink.write(header.data(), header.size());
                    }
                    // Goes on from the last seq sent, not from an offset, so each piece starts
                    // where the one before ended, even while new cards arrive.
                    const auto cards = db_.cardsAfter(*after, kExportPiece);
                    storageOutcome(kPageStorage, cards.has_value());
                    if (!cards)
                        return false;  // the export ends unfinished rather than looking complete
                    std::string piece;
                    for (const StoredCard& card : *cards)
                        piece += csvLine(card);
                    // Only an empty answer ends the export. A piece shorter than kExportPiece is
                    // sent like any other and followed by one more query.
                    if (cards->empty()) {
                        sink.done();
                        return true;
                    }
                    *after = cards->back().seq;
                    return sink.write(piece.data(), piece.size());
                });
        });
}

}  // namespace miraty::reportserver
