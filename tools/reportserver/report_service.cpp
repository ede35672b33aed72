#include "report_service.h"

#include <sys/socket.h>

#include <ctime>

#include "devserver/report_card.h"
#include "teacher_access.h"
#include "teachers_answers.h"
#include "teachers_page.h"

namespace miraty::reportserver {
namespace {

constexpr std::size_t kMaxBody = 64 * 1024;
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kCookie = "miraty_teacher";
constexpr int kExportPiece = 1000;
constexpr std::size_t kThreads = 64;
constexpr int kBacklog = 1024;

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
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                   "frame-ancestors 'none'");
    res.set_content(html, kHtmlType);
}

// The session token of the request's cookie, or "".
std::string sessionToken(const httplib::Request& req) {
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = std::string(kCookie) + "=";
    for (std::size_t start = 0; start < cookies.size();) {
        std::size_t end = cookies.find(';', start);
        if (end == std::string::npos)
            end = cookies.size();
        std::string part = cookies.substr(start, end - start);
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind(key, 0) == 0)
            return part.substr(key.size());
        start = end + 1;
    }
    return "";
}

// Why a post is refused, or "" when it is a report card.
std::string refusal(const httplib::Request& req) {
    for (const char* field : {"id1", "kar1", "grade1"})
        if (!req.has_param(field))
            return std::string("missing=") + field;
    if (!devserver::parseReportValues(req.get_param_value("kar1")))
        return "malformed=kar1";
    return "";
}

}  // namespace

ReportService::ReportService(ReportDatabase& database, ServiceConfig config)
    : db_(database), config_(std::move(config)) {}

ReportService::~ReportService() {
    stop();
}

bool ReportService::start(const ListenAddress& listen, std::string* error) {
    if (!open(plain_, std::make_unique<httplib::Server>(), !config_.https(), listen, &port_, error))
        return false;
    if (config_.https() && !open(secure_,
                                 std::make_unique<httplib::SSLServer>(
                                     config_.tlsCertificate.c_str(), config_.tlsKey.c_str()),
                                 true, *config_.httpsListen, &httpsPort_, error)) {
        stop();
        return false;
    }
    return true;
}

bool ReportService::open(Listening& l, std::unique_ptr<httplib::Server> server, bool teachers,
                         const ListenAddress& at, int* port, std::string* error) {
    if (!server->is_valid()) {
        if (error)
            *error = "cannot use the TLS certificate or key";
        return false;
    }
    addRoutes(*server, teachers);
    int listening = -1;
    server->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    *port = at.port == 0 ? server->bind_to_any_port(at.host)
                         : (server->bind_to_port(at.host, at.port) ? at.port : -1);
    server->set_socket_options(httplib::default_socket_options);
    // The library listens with a backlog of 5; a school's pupils connect many at once.
    if (*port > 0 && listening >= 0)
        ::listen(listening, kBacklog);
    if (*port <= 0) {
        if (error)
            *error = "cannot listen on " + at.host + ":" + std::to_string(at.port);
        return false;
    }
    httplib::Server* raw = server.get();
    l.server = std::move(server);
    l.thread = std::thread([raw] { raw->listen_after_bind(); });
    return true;
}

void ReportService::stop() {
    for (Listening* l : {&plain_, &secure_}) {
        if (l->server)
            l->server->stop();
        if (l->thread.joinable())
            l->thread.join();
        l->server.reset();
    }
}

bool ReportService::authorized(const httplib::Request& req) {
    const std::string token = sessionToken(req);
    if (!token.empty() && db_.sessionValid(tokenHash(token), now()))
        return true;
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) != 0)
        return false;
    bool ok = false;
    for (const std::string& hash : config_.teacherSecretHashes)
        ok = verifySecret(auth.substr(7), hash) || ok;
    return ok;
}

void ReportService::addRoutes(httplib::Server& server, bool teachers) {
    // A kept-alive connection holds its thread, so there are threads for many clients at once;
    // an idle one is let go soon, so stopping never waits long.
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(100);
    server.set_tcp_nodelay(true);  // an answer's header and body go out without waiting
    server.set_payload_max_length(kMaxBody);
    server.set_read_timeout(10);
    server.set_write_timeout(10);

    server.Post("/sendkarnameh.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string why = refusal(req);
        if (!why.empty())
            return answerForm(res, 400, "result=error&" + why);
        const IncomingCard card{req.get_param_value("id1"), req.get_param_value("kar1"),
                                req.get_param_value("grade1"), req.remote_addr};
        if (!db_.add(card))
            return answerForm(res, 503, "result=error&reason=storage");
        answerForm(res, 200, "result=ok");
    });
    if (!teachers)
        return;

    const bool secure = config_.https();
    server.Post("/teachers/login", [this, secure](const httplib::Request& req,
                                                  httplib::Response& res) {
        const std::string secret = req.get_param_value("password");
        bool ok = false;
        for (const std::string& hash : config_.teacherSecretHashes)
            ok = verifySecret(secret, hash) || ok;
        if (!ok)
            return privatePage(res, 401, loginPage("رمز درست نیست."));
        const std::string token = newSessionToken();
        const int seconds = config_.sessionHours * 3600;
        if (!db_.addSession(tokenHash(token), now() + seconds))
            return privatePage(res, 503, loginPage("پایگاه داده در دسترس نیست."));
        res.set_header("Set-Cookie", std::string(kCookie) + "=" + token +
                                         "; Path=/teachers; HttpOnly; SameSite=Strict; Max-Age=" +
                                         std::to_string(seconds) + (secure ? "; Secure" : ""));
        res.set_redirect("/teachers", 303);
    });
    server.Post("/teachers/logout", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = sessionToken(req);
        if (!token.empty())
            db_.removeSession(tokenHash(token));
        res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/teachers; Max-Age=0");
        res.set_redirect("/teachers", 303);
    });
    server.Get("/teachers", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req))
            return privatePage(res, 401, loginPage(""));
        const PageAnswer answer =
            overviewAnswer(db_, [&](const std::string& name) { return req.get_param_value(name); });
        privatePage(res, answer.status, answer.html);
    });
    server.Get("/teachers/learner", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req))
            return privatePage(res, 401, loginPage(""));
        const PageAnswer answer =
            learnerAnswer(db_, [&](const std::string& name) { return req.get_param_value(name); });
        privatePage(res, answer.status, answer.html);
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
                    if (*after < 0) {
                        *after = 0;
                        const std::string header = csvHeader();
                        return sink.write(header.data(), header.size());
                    }
                    const auto cards = db_.cardsAfter(*after, kExportPiece);
                    if (!cards)
                        return false;  // the export ends unfinished rather than looking complete
                    std::string piece;
                    for (const StoredCard& card : *cards)
                        piece += csvLine(card);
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
