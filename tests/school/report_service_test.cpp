// The report service on both backends: what it stores, what it refuses, its schema steps, the
// teachers' access and pages, and the CSV export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "devserver/certificates.h"

#include "devserver/report_card.h"
#include "schema_steps.h"
#include "service_rig.h"
#include "support/report_posts.h"
#include "support/test_servers.h"
#include "teacher_access.h"
#include "teachers_page.h"

namespace miraty::test {
namespace {

using reportserver::StoredCard;

// Has no state of its own: the parameter picks the database, and each TEST_P below runs once per
// backend listed at the end of the file.
class ReportService : public ::testing::TestWithParam<Backend> {};

// googletest appends this to the test's name, so a failure says which backend it happened on.
std::string backendTestName(const ::testing::TestParamInfo<Backend>& info) {
    return backendName(info.param);
}

// Sends every form to the same service in turn and keeps the accepted ones, so that after each
// post the row count can be compared, and at the end each row can be checked against the form it
// came from.
TEST_P(ReportService, StoresReportCardsAndRefusesWhatIsNotOne) {
    struct Case {
        const char* name;
        httplib::Params form;
        int status;
    };
    // A full card: 71 comma-separated single digits that run from 0 to 4 and start again. The
    // broken cards below are cut from this text, and their edits rely on the first value being one
    // character long.
    const std::string good = cyclingValues();
    // Changes only the values, so a refusal can only be due to them; withId does the same for the
    // learner id.
    auto with = [&](const std::string& kar1) {
        return httplib::Params{{"id1", "p1"}, {"kar1", kar1}, {"grade1", "miraty"}};
    };
    auto withId = [&](const std::string& id1) {
        return httplib::Params{{"id1", id1}, {"kar1", good}, {"grade1", "miraty"}};
    };
    // How the cases are built: good.substr(2) drops "0," and leaves 70 values, while replacing the
    // first character with "5", "00" or "-1" keeps the count at 71, so the value itself must be
    // what is refused. The NUL case passes the length 5, or the string would end at "p1". The
    // literals holding UTF-8 bytes are split because a hex escape takes in every hex digit that
    // follows it: "\xae2400" would be read as one escape.
    const Case cases[] = {
        {"complete", {{"id1", "pupil0042"}, {"kar1", good}, {"grade1", "miraty"}}, 200},
        {"no learner record",
         {{"id1", "null"}, {"kar1", cyclingValues(2)}, {"grade1", "miraty"}},
         200},
        {"32 characters", withId(std::string(32, 'Z')), 200},
        {"a quote in the id", withId("a'); DROP TABLE report_cards;--"), 400},
        {"an empty id", withId(""), 400},
        {"33 characters", withId(std::string(33, 'a')), 400},
        {"5000 characters", withId(std::string(5000, 'a')), 400},
        {"CR LF", withId("p1\r\nX-Injected: 1"), 400},
        {"a NUL", withId(std::string("p1\0p2", 5)), 400},
        {"invalid UTF-8", withId("p\xff\xfe"), 400},
        {"a right-to-left override",
         withId("\xe2\x80\xae"
                "2400lipup"),
         400},
        {"a zero-width space",
         withId("pupil\xe2\x80\x8b"
                "0042"),
         400},
        {"a Cyrillic letter",
         withId("pupil00\xd0\xb0"
                "4"),
         400},
        {"a blank", withId("pupil 42"), 400},
        {"an underscore", withId("pupil_42"), 400},
        {"a bracket", withId("pupil[42"), 400},
        {"a backquote", withId("pupil`42"), 400},
        {"a caret", withId("pupil^42"), 400},
        {"a backslash", withId("pupil\\42"), 400},
        {"an at sign", withId("pupil@42"), 400},
        {"a brace", withId("pupil{42"), 400},
        {"only punctuation", withId("[`]"), 400},
        {"an empty grade", {{"id1", "p1"}, {"kar1", good}, {"grade1", ""}}, 400},
        {"a grade with a slash", {{"id1", "p1"}, {"kar1", good}, {"grade1", "miraty/5"}}, 400},
        {"missing id1", {{"kar1", good}, {"grade1", "miraty"}}, 400},
        {"missing kar1", {{"id1", "p1"}, {"grade1", "miraty"}}, 400},
        {"missing grade1", {{"id1", "p1"}, {"kar1", good}}, 400},
        {"70 values", with(good.substr(2)), 400},
        {"72 values", with(good + ",1"), 400},
        {"a 5", with("5" + good.substr(1)), 400},
        {"a blank", with(" " + good.substr(1)), 400},
        {"a leading zero", with("00" + good.substr(1)), 400},
        {"a trailing comma", with(good + ","), 400},
        {"empty", with(""), 400},
        {"a minus", with("-1" + good.substr(1)), 400},
    };
    // One service and one client serve all cases, so a refused form must also leave the service
    // able to handle the next one.
    ServiceRig rig(GetParam());
    auto client = rig.client();
    std::vector<httplib::Params> accepted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected status goes into the helper; the result is still asserted here because the
        // next line dereferences it.
        auto res = postReportForm(*client, c.form, c.status);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body.rfind(c.status == 200 ? "result=ok" : "result=error", 0), 0u);
        if (c.status == 200)
            accepted.push_back(c.form);
        // Checked after every case and not just once at the end, so a refused form that was stored
        // anyway fails under its own case name.
        EXPECT_EQ(rig.stored().size(), accepted.size());
    }
    // A body over 8 KiB is refused before it is read.
    auto huge =
        client->Post("/sendkarnameh.php",
                     "id1=" + std::string(70 * 1024, 'x') + "&kar1=" + good + "&grade1=miraty",
                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);

    const std::vector<StoredCard> stored = rig.stored();
    // Must be fatal: the loop below indexes both lists with the same i.
    ASSERT_EQ(stored.size(), accepted.size());
    // Checks only the shape of the time, for example "2026-03-20 20:30:00", since the moment of
    // arrival is not known here.
    const std::regex utcTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    // Rows are expected in the order the forms were sent, with id and values unchanged to the
    // character.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].learnerId, accepted[i].find("id1")->second);
        EXPECT_EQ(stored[i].values, accepted[i].find("kar1")->second);
        EXPECT_EQ(stored[i].grade, "miraty");
        EXPECT_EQ(stored[i].sender, "127.0.0.1");
        EXPECT_TRUE(std::regex_match(stored[i].received, utcTime)) << stored[i].received;
        // Sequence numbers must rise strictly; the first row is compared with 0, so numbering has
        // to start above it. Readers that page with cardsAfter(0, ...) depend on this.
        EXPECT_LT(i ? stored[i - 1].seq : 0, stored[i].seq);
    }
}

// Builds the old database by hand with plain SQL, then lets the current code open it, so the
// upgrade path runs for real. Everything in the set-up is fatal on failure, because a half-built
// database would make the later checks meaningless.
TEST_P(ReportService, SchemaStepsBringAnOlderDatabaseUpAndKeepItsRows) {
    TestDatabase db(GetParam());
    const bool postgres = GetParam() == Backend::Postgres;
    // A database as the first release of the service left it: step 1 only, one card.
    ASSERT_TRUE(db.run(postgres ? "CREATE TABLE schema_steps (version integer PRIMARY KEY,"
                                  " applied timestamptz NOT NULL DEFAULT now())"
                                : "CREATE TABLE schema_steps (version INTEGER PRIMARY KEY,"
                                  " applied TEXT NOT NULL DEFAULT '')"));
    ASSERT_TRUE(db.run(postgres ? reportserver::kSchemaSteps[0].postgres
                                : reportserver::kSchemaSteps[0].sqlite));
    // Running the step's SQL directly does not record it, so its version row is written
    // separately. That row is what tells the opening code which steps have been applied.
    ASSERT_TRUE(db.run("INSERT INTO schema_steps (version) VALUES (1)"));
    if (!postgres) {  // the service's mark, which it gave every file it made
        ASSERT_TRUE(db.run("PRAGMA application_id = 1297245552"));
    }
    // This row must come through the upgrade; it is looked for again by its id after each opening.
    ASSERT_TRUE(
        db.run("INSERT INTO report_cards (learner_id, grade, report_values, sender)"
               " VALUES ('old1', 'miraty', '" +
               cyclingValues() + "', '10.0.0.9')"));

    std::string error;
    // The first opening has to apply the outstanding steps, the second finds them applied and must
    // neither fail nor add or lose a row. The store goes out of scope at the end of each round, so
    // the second round is a real reopening.
    for (int opening = 0; opening < 2; ++opening) {
        auto store = reportserver::openReportDatabase(db.address(), &error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->schemaVersion(), reportserver::kSchemaVersion);
        const auto cards = store->cardsAfter(0, 10);
        ASSERT_TRUE(cards);
        ASSERT_EQ(cards->size(), 1u);
        EXPECT_EQ((*cards)[0].learnerId, "old1");
        // The token differs per round ("s0", then "s1") because the session added in the first
        // round is still in the database in the second.
        EXPECT_TRUE(store->addSession("s" + std::to_string(opening),
                                      4102444800));  // the later step's table is there
    }
    // A database from a newer service is left alone.
    ASSERT_TRUE(db.run("INSERT INTO schema_steps (version) VALUES (99)"));
    // Refusing is not enough: the message has to say that the database is newer, so that an
    // operator can tell this from a damaged or unreachable one.
    EXPECT_FALSE(reportserver::openReportDatabase(db.address(), &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// Covers the ways in, a bearer secret and a login cookie, and then the ways a session ends. The
// order matters: the cookie from the login is used on two services before the logout makes it
// worthless.
TEST_P(ReportService, TeachersPagesOpenOnlyWithTheirSecret) {
    ServiceRig rig(GetParam());
    auto client = rig.client();
    ASSERT_TRUE(client->Post(
        "/sendkarnameh.php",
        httplib::Params{{"id1", "p1"}, {"kar1", cyclingValues()}, {"grade1", "miraty"}}));
    // The overview, one learner's history and the export each need the check, so all three are
    // tried with every kind of credential.
    const char* pages[] = {"/teachers", "/teachers/learner?id=p1", "/teachers/report-cards.csv"};
    // Gives -1 when no answer came at all, so a lost connection shows up as a wrong status and not
    // as a null dereference.
    auto statusOf = [&](const char* path, const httplib::Headers& headers) {
        auto res = client->Get(path, headers);
        return res ? res->status : -1;
    };
    for (const char* path : pages) {
        SCOPED_TRACE(path);
        EXPECT_EQ(statusOf(path, {}), 401);
        EXPECT_EQ(statusOf(path, {{"Authorization", "Bearer wrong"}}), 401);
        // Has the right cookie name but a value no login ever handed out.
        EXPECT_EQ(statusOf(path, {{"Cookie", "miraty_teacher=0123abcd"}}), 401);
        EXPECT_EQ(statusOf(path, {{"Authorization", std::string("Bearer ") + kTeacherSecret}}),
                  200);
    }
    // The helper returns an empty string when no session was opened; the empty password is tried
    // too, since it must not match anything.
    EXPECT_EQ(rig.login("wrong secret"), "");
    EXPECT_EQ(rig.login(""), "");
    const std::string cookie = rig.login();
    // The returned text is already a "name=value" pair and goes into the Cookie header as it is.
    ASSERT_EQ(cookie.rfind("miraty_teacher=", 0), 0u);
    auto page = client->Get("/teachers", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Keeps browsers and proxies from storing a page with pupils' results.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");

    // The session is in the database: a second service on it (another process behind the
    // same balancer) knows it too.
    reportserver::ReportService second(rig.store(), teacherConfig());
    std::string error;
    ASSERT_TRUE(second.start({"127.0.0.1", 0}, &error)) << error;
    httplib::Client other("127.0.0.1", second.port());
    auto there = other.Get("/teachers", {{"Cookie", cookie}});
    ASSERT_TRUE(there);
    EXPECT_EQ(there->status, 200);

    // Logging out ends it everywhere; an expired session opens nothing.
    ASSERT_TRUE(client->Post("/teachers/logout", {{"Cookie", cookie}}, "", "text/plain"));
    EXPECT_EQ(statusOf("/teachers", {{"Cookie", cookie}}), 401);
    // The second service has already accepted this cookie once; had it remembered that answer on
    // its own, the logout would not reach it.
    EXPECT_EQ(other.Get("/teachers", {{"Cookie", cookie}})->status, 401);
    // The store is given the token's hash while the cookie below carries the plain token "old".
    // The two match, so only the expiry time can be the reason for the 401.
    ASSERT_TRUE(rig.store().addSession(reportserver::tokenHash("old"), 1000));
    EXPECT_EQ(statusOf("/teachers", {{"Cookie", "miraty_teacher=old"}}), 401);
}

TEST_P(ReportService, PagesShowGradeWordsRightToLeftAndTheExportMatchesTheRows) {
    ServiceRig rig(GetParam());
    auto client = rig.client();
    // Four cards from three learners: p1 has two, which gives the overview's count of 3 and the
    // history's count of 2. The starting values 0 and 3 make p1's two cards differ in every
    // lesson.
    const std::vector<std::pair<std::string, std::string>> posts = {
        {"p1", cyclingValues(0)},
        {"<b>x</b>", cyclingValues(1)},
        {"=HYPERLINK(1)", cyclingValues(2)},
        {"p1", cyclingValues(3)}};
    // Ids a post can no longer carry stand for what an older database may hold: the pages
    // and the export must still keep them harmless.
    for (const auto& [id, values] : posts)
        ASSERT_TRUE(rig.store().add({id, values, "miraty", "127.0.0.1"}));
    const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + kTeacherSecret}};

    const std::string overview = client->Get("/teachers", auth)->body;
    EXPECT_NE(overview.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(overview.find("(۳)"), std::string::npos);  // three learners, Persian digits
    // The raw tag must be absent and the escaped form present; either check alone would also pass
    // on a page that dropped the id or showed it twice.
    EXPECT_EQ(overview.find("<b>x"), std::string::npos);
    EXPECT_NE(overview.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    // Inside a link the same id needs percent encoding instead: "<" becomes %3C, ">" %3E and "/"
    // %2F, so the link still leads to this learner.
    EXPECT_NE(overview.find("href=\"/teachers/learner?id=%3Cb%3Ex%3C%2Fb%3E\""), std::string::npos);

    // p1's history: two cards; on each lesson row the grade word of each card, newest first.
    const std::string history = client->Get("/teachers/learner?id=p1", auth)->body;
    EXPECT_NE(history.find("(۲)"), std::string::npos);
    std::size_t sections = 0, at = 0;
    while ((at = history.find("<section class=\"subject\">", at)) != std::string::npos) {
        ++sections;
        // Steps past the start of the match; without it the next search would find the same
        // section forever.
        ++at;
    }
    // A section is expected for every subject group, so a group added to reportGroups() must
    // appear on the page as well.
    EXPECT_EQ(sections, devserver::reportGroups().size());
    // Social studies lesson 1 is value 0 on the first card, 3 on the second; lesson 2: 1 and 4.
    EXPECT_NE(history.find("<tr><th>۱</th><td class=\"g3\">خوب</td><td class=\"g0\">—</td></tr>"),
              std::string::npos);
    EXPECT_NE(history.find("<tr><th>۲</th><td class=\"g4\">خیلی خوب</td>"
                           "<td class=\"g1\">نیازمند تلاش</td></tr>"),
              std::string::npos);
    EXPECT_NE(history.find("<svg"), std::string::npos);

    // The export: the header, then exactly the stored rows, a formula made harmless.
    auto csv = client->Get("/teachers/report-cards.csv", auth);
    ASSERT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    // The whole body is compared with text built from the stored rows. The searches after it look
    // for fixed text and so hold regardless of how that expected text is put together.
    const std::string expected = rig.exportOfStored();
    EXPECT_EQ(csv->body, expected);
    // A cell starting with "=" would be run as a formula by a spreadsheet; the apostrophe in front
    // makes it plain text.
    EXPECT_NE(csv->body.find(",'=HYPERLINK(1),"), std::string::npos);
    EXPECT_NE(csv->body.find("\r\n1,p1,"), std::string::npos);
    // The values are not quoted, so each one becomes a column of its own at the end of the row.
    EXPECT_NE(csv->body.find(",127.0.0.1,miraty," + cyclingValues(0) + "\r\n"), std::string::npos);
}

// Stored times are UTC; the page shows the Solar Hijri date and a clock 3 hours 30 minutes ahead,
// in Persian digits.
TEST(TeachersPage, ShowsTimesInIransCalendarAndClock) {
    struct Case {
        const char* received;
        const char* shown;
    };
    // 08:34:38 plus 3:30 is 12:04:38, shown as 12:04: seconds are cut, not rounded. 20:30:00 lands
    // exactly on midnight and so on the first day of 1405, while one second earlier is still 23:59
    // on the last day of 1404. That year ends on day 29 of its last month, 1403 on day 30.
    const Case cases[] = {
        {"2026-12-31 08:34:38", "۱۴۰۵/۱۰/۱۰ ۱۲:۰۴"},
        {"2026-03-20 20:30:00", "۱۴۰۵/۰۱/۰۱ ۰۰:۰۰"},  // the new year begins in Iran's night
        {"2026-03-20 20:29:59", "۱۴۰۴/۱۲/۲۹ ۲۳:۵۹"},
        {"2025-03-20 20:29:00", "۱۴۰۳/۱۲/۳۰ ۲۳:۵۹"},  // 1403 is a leap year
        {"2024-09-22 12:00:00", "۱۴۰۳/۰۷/۰۱ ۱۵:۳۰"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportserver::shownTimeText(c.received, " "), c.shown) << c.received;
}

// With https configured the teachers' pages are served only there, the session cookie is
// marked Secure, and the pupils' posts still arrive over plain http.
TEST(ReportServiceHttps, TeachersPagesOnlyOverHttps) {
    const std::string state = makeTemporaryDir("miraty-tls");
    std::string error;
    const auto certificates = devserver::ensureCertificates(state, &error);
    ASSERT_TRUE(certificates) << error;
    reportserver::ServiceConfig config = teacherConfig();
    // The plain listener stays on beside this one; port 0 picks a free port, read back later
    // through httpsPort().
    config.httpsListen = reportserver::ListenAddress{"127.0.0.1", 0};
    config.tlsCertificate = certificates->serverCertificate;
    config.tlsKey = certificates->serverKey;
    ServiceRig rig(Backend::Sqlite, config);

    auto plain = rig.client();
    EXPECT_EQ(
        plain
            ->Post("/sendkarnameh.php",
                   httplib::Params{{"id1", "p1"}, {"kar1", cyclingValues()}, {"grade1", "miraty"}})
            ->status,
        200);
    // 404 and not 401: over plain http the pages do not exist, so no browser is prompted to send a
    // password there. The login address is closed in the same way, even with the right password.
    EXPECT_EQ(plain->Get("/teachers")->status, 404);
    EXPECT_EQ(plain->Post("/teachers/login", httplib::Params{{"password", kTeacherSecret}})->status,
              404);

    httplib::SSLClient secure("127.0.0.1", rig.service().httpsPort());
    secure.set_ca_cert_path(certificates->caCertificate.c_str());
    // With verification on, the request succeeds only if the server's certificate chains to the CA
    // made above and is valid for 127.0.0.1.
    secure.enable_server_certificate_verification(true);
    auto closed = secure.Get("/teachers");
    ASSERT_TRUE(closed) << httplib::to_string(closed.error());
    EXPECT_EQ(closed->status, 401);
    auto login = secure.Post("/teachers/login", httplib::Params{{"password", kTeacherSecret}});
    ASSERT_TRUE(login);
    // The client does not follow redirects by default, so the 303 and its Set-Cookie header can be
    // read here.
    ASSERT_EQ(login->status, 303);
    const std::string cookie = login->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    // A browser sends back only the pair before the first ";": "miraty_teacher=abc; Secure"
    // becomes "miraty_teacher=abc". The attributes are for the browser alone.
    auto page =
        secure.Get("/teachers/learner?id=p1", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The card posted over plain http is visible here, so both listeners work on the same store.
    EXPECT_NE(page->body.find("id=\"learner\">p1<"), std::string::npos);
    std::filesystem::remove_all(state);
}

// Writes each text to the same file, reads it as the service would and checks only whether it is
// taken as a whole: one bad line must make the whole configuration fail.
TEST(ServiceConfiguration, KeepsOnlyHashedSecretsAndWholeHttpsSettings) {
    const std::string hash = reportserver::hashSecret("x", 1000);
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    // The damaged hash is two characters short, and "teacher_pasword" is misspelt on purpose: an
    // unknown key must be an error, or a typing mistake would silently leave a teacher without
    // access. The second entry ends without a newline and still counts. Https needs address,
    // certificate and key together.
    const Case cases[] = {
        {"a hash and comments", "# teachers\n\nteacher_password = " + hash + "\n", true},
        {"two teachers", "teacher_password=" + hash + "\nteacher_password = " + hash, true},
        {"a password in the clear", "teacher_password = blackboard", false},
        {"a named account", "teacher_password = maryam " + hash, true},
        {"a malformed account name", "teacher_password = mar-yam " + hash, false},
        {"a token's hash", "teacher_token = backup " + reportserver::tokenHash("t"), true},
        {"a token in the clear", "teacher_token = blackboard", false},
        {"a damaged hash", "teacher_password = " + hash.substr(0, hash.size() - 2), false},
        {"an unknown key", "teacher_pasword = " + hash, false},
        {"no equals sign", "teacher_password", false},
        {"https without the key", "https_listen = 0.0.0.0:8443\ntls_certificate = /etc/c.pem",
         false},
        {"whole https", "https_listen = [::1]:8443\ntls_certificate = c\ntls_key = k", true},
        {"a bad port", "https_listen = 0.0.0.0:99999\ntls_certificate = c\ntls_key = k", false},
        {"session hours", "session_hours = 2", true},
        {"too many session hours", "session_hours = 48", false},
    };
    const std::string folder = makeTemporaryDir("miraty-config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before it is read; opening it again empties the file for the next case.
        std::ofstream(folder + "/service.conf") << c.text;
        std::string error;
        const auto config = reportserver::readServiceConfig(folder + "/service.conf", &error);
        EXPECT_EQ(config.has_value(), c.ok) << error;
        // "blackboard" stands for a password typed in the clear; the message may end up in a log.
        EXPECT_EQ(error.find("blackboard"), std::string::npos) << error;  // never echoed
    }
    std::filesystem::remove_all(folder);
}

// Without this the TEST_P bodies above would never run.
INSTANTIATE_TEST_SUITE_P(Backends, ReportService,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendTestName);

}  // namespace
}  // namespace miraty::test
