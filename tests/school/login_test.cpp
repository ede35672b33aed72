// Teachers' logins: wrong passwords slow their address and account down exponentially, a
// password is read from the form body only, scripts' tokens are checked by their SHA-256, and
// a reloaded configuration withdraws passwords and tokens from a running service process.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "login_limiter.h"
#include "raw_http.h"
#include "service_rig.h"
#include "support/processes.h"
#include "teacher_access.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

using reportserver::LoginLimiter;
using namespace std::chrono_literals;

LoginLimiter::Clock::time_point manualNow;

TEST(LoginLimiter, LocksAfterFiveWrongLoginsAndDoublesEachFurtherLock) {
    manualNow = LoginLimiter::Clock::time_point{} + 1000h;
    LoginLimiter limiter([] { return manualNow; });
    for (int i = 1; i < LoginLimiter::kFreeFailures; ++i) {
        EXPECT_EQ(limiter.failed("10.0.0.1", "teacher").lock, 0s) << i;
        EXPECT_FALSE(limiter.lockedFor("10.0.0.1", "teacher"));
    }
    // The fifth starts a 1 s lock, the sixth 2 s, then 4 s, 8 s ... up to 15 minutes.
    std::chrono::seconds expected = 1s;
    for (int i = 0; i < 14; ++i) {
        const auto f = limiter.failed("10.0.0.1", "teacher");
        EXPECT_EQ(f.lock, std::min<std::chrono::seconds>(expected, 900s)) << i;
        EXPECT_EQ(limiter.lockedFor("10.0.0.1", "teacher"), static_cast<int>(f.lock.count()));
        manualNow += f.lock;
        EXPECT_FALSE(limiter.lockedFor("10.0.0.1", "teacher"));
        expected *= 2;
    }
    // The account is locked from every address; another account from another address is not.
    limiter.failed("10.0.0.1", "teacher");
    EXPECT_TRUE(limiter.lockedFor("10.9.9.9", "teacher"));
    EXPECT_TRUE(limiter.lockedFor("10.0.0.1", "other"));
    EXPECT_FALSE(limiter.lockedFor("10.9.9.9", "other"));
    // A right password clears both; an hour without a wrong one forgets the count.
    manualNow += 900s;
    limiter.succeeded("10.0.0.1", "teacher");
    EXPECT_EQ(limiter.failed("10.0.0.1", "teacher").lock, 0s);
    for (int i = 0; i < 3; ++i)
        limiter.failed("10.0.0.2", "b");
    manualNow += 61min;
    EXPECT_EQ(limiter.failed("10.0.0.2", "b").addressFailures, 1);
}

TEST(LoginLimiter, AnIpv6NetworkCountsAsOneAddress) {
    manualNow = LoginLimiter::Clock::time_point{} + 1000h;
    LoginLimiter limiter([] { return manualNow; });
    for (int i = 0; i < LoginLimiter::kFreeFailures; ++i)
        limiter.failed("2001:db8:1:2::" + std::to_string(i + 1), "a" + std::to_string(i));
    EXPECT_TRUE(limiter.lockedFor("2001:db8:1:2:ffff::9", "fresh"));
    EXPECT_FALSE(limiter.lockedFor("2001:db8:1:3::1", "fresh"));
}

int loginStatus(httplib::Client& client, const httplib::Params& form, std::string* retryAfter) {
    auto res = client.Post("/teachers/login", form);
    if (!res)
        return -1;
    if (retryAfter)
        *retryAfter = res->get_header_value("Retry-After");
    return res->status;
}

TEST(TeacherLogin, WrongPasswordsLockTheAddressAndTheURLNeverCarriesAPassword) {
    reportserver::ServiceConfig config = teacherConfig();
    config.teacherPasswords.push_back({"maryam", reportserver::hashSecret("m-secret", 1000)});
    ServiceRig rig(Backend::Sqlite, config);
    auto client = rig.client();

    // Named accounts: the name picks the hashes; an unknown name is refused like a wrong one.
    EXPECT_EQ(loginStatus(*client, {{"name", "maryam"}, {"password", "m-secret"}}, nullptr), 303);
    EXPECT_EQ(loginStatus(*client, {{"name", "maryam"}, {"password", kTeacherSecret}}, nullptr),
              401);
    EXPECT_EQ(loginStatus(*client, {{"name", "nobody"}, {"password", "m-secret"}}, nullptr), 401);
    // The password in the query string is not read.
    auto query = client->Post(std::string("/teachers/login?password=") + kTeacherSecret, "",
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->status, 401);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(loginStatus(*client, {{"password", "guess"}}, nullptr), 401);
    // That was the fifth wrong one from this address: now even the right password waits.
    std::string retry;
    EXPECT_EQ(loginStatus(*client, {{"password", kTeacherSecret}}, &retry), 429);
    EXPECT_EQ(retry, "1");
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(loginStatus(*client, {{"password", kTeacherSecret}}, nullptr), 303);

    // Tokens open the pages by their SHA-256; a password is not a token.
    reportserver::ServiceConfig tokens = teacherConfig();
    tokens.teacherTokens = {{"backup", reportserver::tokenHash("tok-0123")}};
    ServiceRig scripted(Backend::Sqlite, tokens);
    auto statusWith = [&](const std::string& bearer) {
        auto res = scripted.client()->Get("/teachers", {{"Authorization", "Bearer " + bearer}});
        return res ? res->status : -1;
    };
    EXPECT_EQ(statusWith("tok-0123"), 200);
    EXPECT_EQ(statusWith(kTeacherSecret), 401);
    EXPECT_EQ(statusWith("tok-01234"), 401);
}

// A login form posted from a loopback address with the given cookies; the answer's status and
// the value of the device cookie it sets ("" when none).
struct LoginAnswer {
    int status = 0;
    std::string device;
};

LoginAnswer loginFrom(int port, const std::string& from, const std::string& account,
                      const std::string& password, const std::string& cookie = "") {
    const std::string body = "name=" + account + "&password=" + password;
    RawConnection c(port, from);
    c.send(
        "POST /teachers/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n" +
        (cookie.empty() ? "" : "Cookie: miraty_device_" + account + "=" + cookie + "\r\n") +
        "\r\n" + body);
    LoginAnswer answer{c.status(10000), ""};
    const std::string text = c.readAll(2000);
    const std::string key = "Set-Cookie: miraty_device_" + account + "=";
    if (const auto at = text.find(key); at != std::string::npos)
        answer.device = text.substr(at + key.size(), text.find(';', at) - at - key.size());
    return answer;
}

// Guessers who know a teacher's account name lock it for unknown devices only: her browser,
// which has logged in before and holds the device cookie, logs in at the first try, and its own
// wrong tries lock only that cookie. Scripts' tokens are not touched by any of it.
TEST(TeacherLogin, ADeviceCookieKeepsItsTeacherInWhileGuessersLockTheAccount) {
    reportserver::ServiceConfig config = teacherConfig();
    config.teacherPasswords.push_back({"maryam", reportserver::hashSecret("m-secret", 1000)});
    manualNow = LoginLimiter::Clock::time_point{} + 1000h;  // stands still: locks last
    ServiceRig rig(Backend::Sqlite, config, {}, [] { return manualNow; });
    const LoginAnswer laptop = loginFrom(rig.port(), "127.0.0.1", "maryam", "m-secret");
    const LoginAnswer tablet = loginFrom(rig.port(), "127.0.0.1", "maryam", "m-secret");
    ASSERT_EQ(laptop.status, 303);
    ASSERT_EQ(laptop.device.size(), 129u) << laptop.device;
    ASSERT_NE(tablet.device, laptop.device);
    const LoginAnswer other = loginFrom(rig.port(), "127.0.0.1", "teacher", kTeacherSecret);
    ASSERT_EQ(other.status, 303);

    for (int i = 0; i < 8; ++i)  // one wrong try from each of 8 addresses
        EXPECT_EQ(
            loginFrom(rig.port(), "127.0.1." + std::to_string(i + 2), "maryam", "guess").status,
            i < LoginLimiter::kFreeFailures ? 401 : 429)
            << i;
    std::string forged = laptop.device;
    forged.back() = forged.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string cookie;
        int status;
    };
    const Case cases[] = {
        {"no device cookie", "", 429},
        {"a forged device cookie", forged, 429},
        {"another account's device cookie", other.device, 429},
        {"her laptop's device cookie", laptop.device, 303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loginFrom(rig.port(), "127.0.2.1", "maryam", "m-secret", c.cookie).status,
                  c.status);
    }
    // Wrong tries with the laptop's cookie lock that cookie alone.
    for (int i = 0; i < LoginLimiter::kFreeFailures; ++i)
        EXPECT_EQ(loginFrom(rig.port(), "127.0.2.1", "maryam", "typo", laptop.device).status, 401);
    EXPECT_EQ(loginFrom(rig.port(), "127.0.2.1", "maryam", "m-secret", laptop.device).status, 429);
    EXPECT_EQ(loginFrom(rig.port(), "127.0.2.1", "maryam", "m-secret", tablet.device).status, 303);
    auto script = rig.client()->Get("/teachers",
                                    {{"Authorization", std::string("Bearer ") + kTeacherSecret}});
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
}

// Guesses that fill the password threads and their queue (the service answers 503 to more)
// never keep a browser with a device cookie waiting: its logins have threads of their own.
TEST(TeacherLogin, GuessesFillingThePasswordThreadsDoNotHoldUpAKnownDevice) {
    reportserver::ServiceConfig config;
    // Unknown accounts are checked against the first hash: a slow one here.
    config.teacherPasswords.push_back({"slow", reportserver::hashSecret("s-secret", 200000)});
    config.teacherPasswords.push_back({"maryam", reportserver::hashSecret("m-secret", 1000)});
    ServiceRig rig(Backend::Sqlite, config);
    const LoginAnswer laptop = loginFrom(rig.port(), "127.0.0.1", "maryam", "m-secret");
    ASSERT_EQ(laptop.status, 303);

    std::atomic<int> busy{0}, refused{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < 40; ++g)
        guessers.emplace_back([&, g] {
            const int status = loginFrom(rig.port(), "127.0.3." + std::to_string(g + 2),
                                         "nobody" + std::to_string(g), "guess")
                                   .status;
            ++(status == 503 ? busy : refused);
        });
    // Two checking, 32 waiting: the rest were turned away as busy, and so is a login without
    // the cookie while they wait ...
    const bool full = eventually([&] { return busy > 0; });
    const int withoutCookie = loginFrom(rig.port(), "127.0.4.2", "maryam", "m-secret").status;
    // ... but the laptop logs in at once, long before the guesses are checked.
    const int withCookie =
        loginFrom(rig.port(), "127.0.4.3", "maryam", "m-secret", laptop.device).status;
    const int checkedMeanwhile = refused;
    for (auto& g : guessers)
        g.join();
    EXPECT_TRUE(full);
    EXPECT_EQ(withoutCookie, 503);
    EXPECT_EQ(withCookie, 303);
    EXPECT_LT(checkedMeanwhile, 30);
    EXPECT_EQ(busy + refused, 40);
}

std::string configText(const std::string& password, const std::string& token) {
    return "teacher_password = " + reportserver::hashSecret(password, 1000) +
           "\nteacher_token = backup " + reportserver::tokenHash(token) + "\n";
}

TEST(TeacherLogin, SighupWithdrawsPasswordsTokensAndTheirSessions) {
    TestDatabase db(Backend::Sqlite);
    const std::string conf = db.folder() + "/service.conf";
    std::ofstream(conf) << configText("first-pass", "tok-first");
    const int port = freePort();
    ChildProcess service({MIRATY_REPORT_SERVER, "--listen", "127.0.0.1:" + std::to_string(port),
                          "--database", db.address(), "--config", conf},
                         db.folder() + "/service.log");
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    auto status = [&](const httplib::Headers& headers) {
        auto res = client.Get("/teachers", headers);
        return res ? res->status : -1;
    };
    ASSERT_TRUE(eventually([&] { return status({}) == 401; }));

    EXPECT_EQ(loginStatus(client, {{"password", "wrong"}}, nullptr), 401);
    auto login = client.Post("/teachers/login", httplib::Params{{"password", "first-pass"}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 303);
    const std::string cookie = login->get_header_value("Set-Cookie")
                                   .substr(0, login->get_header_value("Set-Cookie").find(';'));
    EXPECT_EQ(status({{"Cookie", cookie}}), 200);
    EXPECT_EQ(status({{"Authorization", "Bearer tok-first"}}), 200);

    // A broken configuration is not taken: the old one stays.
    std::ofstream(conf) << "teacher_password = in-the-clear\n";
    ::kill(service.pid(), SIGHUP);
    ASSERT_TRUE(eventually(
        [&] { return fileBytes(service.logPath()).find("not reloaded") != std::string::npos; }));
    EXPECT_EQ(status({{"Authorization", "Bearer tok-first"}}), 200);

    std::ofstream(conf) << configText("second-pass", "tok-second");
    ::kill(service.pid(), SIGHUP);
    ASSERT_TRUE(eventually([&] { return status({{"Authorization", "Bearer tok-first"}}) == 401; }));
    EXPECT_EQ(status({{"Cookie", cookie}}), 401);  // the withdrawn password's session ended
    EXPECT_EQ(status({{"Authorization", "Bearer tok-second"}}), 200);
    EXPECT_EQ(loginStatus(client, {{"password", "first-pass"}}, nullptr), 401);
    EXPECT_EQ(loginStatus(client, {{"password", "second-pass"}}, nullptr), 303);

    EXPECT_EQ(service.stop(SIGTERM), 0);
    const std::string log = fileBytes(service.logPath());
    EXPECT_NE(log.find("wrong login for account \"teacher\" from 127.0.0.1"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("first-pass"), std::string::npos) << log;
}

TEST(TeacherLogin, NewTokenPrintsItsLineAndTheTokenApart) {
    const ToolRun run = runTool({MIRATY_REPORT_SERVER, "--new-token", "--teacher", "backup"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::size_t line = run.output.find("teacher_token = backup ");
    ASSERT_NE(line, std::string::npos) << run.output;
    const std::string hash = run.output.substr(line + 23, 64);
    // The token shown is the one whose SHA-256 the line holds.
    bool found = false;
    for (std::size_t at = 0; (at = run.output.find('\n', at)) != std::string::npos; ++at) {
        const std::string candidate = run.output.substr(at + 1, 64);
        found = found || reportserver::tokenHash(candidate) == hash;
    }
    EXPECT_TRUE(found) << run.output;
    EXPECT_NE(runTool({MIRATY_REPORT_SERVER, "--new-token", "--teacher", "a b"}).exitCode, 0);
}

}  // namespace
}  // namespace miraty::test

namespace miraty::test {
namespace {

// What a terminal shows while --hash-password runs with the answers typed, and its exit code.
std::pair<std::string, int> hashPasswordOnATerminal(const std::string& first,
                                                    const std::string& second) {
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl(MIRATY_REPORT_SERVER, MIRATY_REPORT_SERVER, "--hash-password", "--teacher",
                "maryam", "--iterations", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    auto readFor = [&](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[512];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{terminal, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                shown.append(buffer, static_cast<std::size_t>(n));
            }
        }
    };
    auto waitFor = [&](const char* text) {
        for (int i = 0; i < 100 && shown.find(text) == std::string::npos; ++i)
            readFor(50);
    };
    waitFor("Password");
    ::write(terminal, (first + "\n").data(), first.size() + 1);
    waitFor("again");
    ::write(terminal, (second + "\n").data(), second.size() + 1);
    readFor(500);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(TeacherLogin, HashPasswordAsksTwiceWithoutShowingThePassword) {
    const auto [shown, code] = hashPasswordOnATerminal("s3cret-pass", "s3cret-pass");
    EXPECT_EQ(code, 0) << shown;
    EXPECT_NE(shown.find("Password for the teachers' pages: "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    const std::size_t line = shown.find("teacher_password = maryam ");
    ASSERT_NE(line, std::string::npos) << shown;
    const std::string hash = shown.substr(line + 26, shown.find_first_of("\r\n", line) - line - 26);
    EXPECT_TRUE(reportserver::verifySecret("s3cret-pass", hash)) << hash;

    const auto [differ, failed] = hashPasswordOnATerminal("s3cret-pass", "s3cret-pas");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(differ.find("teacher_password"), std::string::npos) << differ;
}

}  // namespace
}  // namespace miraty::test
