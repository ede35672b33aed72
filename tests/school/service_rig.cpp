/*
 * Runs a report service over a test database and drives it through HTTP. Construction opens the
 * store, then starts the service on it, so a constructed rig is ready for requests. Posts and
 * logins go through the socket, while stored cards are read straight from the store, so tests can
 * check one against the other.
 */
#include "service_rig.h"

#include <stdexcept>

#include "teacher_access.h"
#include "teachers_page.h"

namespace miraty::test {

std::string cyclingValues(int shift) {
    std::string list;
    for (int i = 0; i < 71; ++i)
        list += (i ? "," : "") + std::to_string((i + shift) % 5);
    return list;
}

reportserver::ServiceConfig teacherConfig() {
    reportserver::ServiceConfig config;
    config.teacherPasswords.push_back(
        {reportserver::kDefaultAccount, reportserver::hashSecret(kTeacherSecret, 1000)});
    config.teacherTokens.push_back(
        {reportserver::kDefaultAccount, reportserver::tokenHash(kTeacherSecret)});
    return config;
}

ServiceRig::ServiceRig(Backend backend, reportserver::ServiceConfig config,
                       reportserver::HttpLimits limits,
                       reportserver::LoginLimiter::Clock::time_point (*now)())
    : database_(backend) {
    std::string error;
    store_ = reportserver::openReportDatabase(database_.address(), &error);
    if (!store_)
        throw std::runtime_error(error);
    service_ =
        std::make_unique<reportserver::ReportService>(*store_, std::move(config), limits, now);
    // Port 0 lets the system pick a free port, so clients must take the number from port().
    if (!service_->start({"127.0.0.1", 0}, &error))
        throw std::runtime_error(error);
}

ServiceRig::~ServiceRig() {
    // The service works on a reference to the store, so it has to go first.
    service_.reset();
    store_.reset();
}

std::unique_ptr<httplib::Client> ServiceRig::client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port());
    client->set_connection_timeout(5);
    client->set_read_timeout(20);
    return client;
}

std::vector<reportserver::StoredCard> ServiceRig::stored() {
    std::vector<reportserver::StoredCard> all;
    std::int64_t after = 0;
    // Each read resumes after the last seq taken; an empty batch or a failed read ends the loop.
    while (auto piece = store_->cardsAfter(after, 1000)) {
        if (piece->empty())
            break;
        all.insert(all.end(), piece->begin(), piece->end());
        after = piece->back().seq;
    }
    return all;
}

int ServiceRig::post(const std::string& learnerId, const std::string& values) {
    auto res =
        client()->Post("/sendkarnameh.php",
                       httplib::Params{{"id1", learnerId}, {"kar1", values}, {"grade1", "miraty"}});
    return res ? res->status : -1;
}

std::string ServiceRig::exportOfStored() {
    std::string csv = reportserver::csvHeader();
    for (const reportserver::StoredCard& card : stored())
        csv += reportserver::csvLine(card);
    return csv;
}

std::string ServiceRig::login(const std::string& secret) {
    auto res = client()->Post("/teachers/login", httplib::Params{{"password", secret}});
    // The client doesn't follow redirects by default, so a successful login is seen here as the
    // 303 itself, with its cookie.
    if (!res || res->status != 303)
        return "";
    const std::string cookie = res->get_header_value("Set-Cookie");
    // Keeps only the name and value: "miraty_teacher=abc; Path=/" becomes "miraty_teacher=abc".
    // Without a semicolon the whole header stays.
    return cookie.substr(0, cookie.find(';'));
}

}  // namespace miraty::test
