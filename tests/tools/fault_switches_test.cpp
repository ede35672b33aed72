// Fault switches of the loopback servers, as a downloading client experiences them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "clients.h"

namespace miraty::test {
namespace {

using namespace std::chrono_literals;

// Sets faults on running loopback servers and checks what a real HTTP client then receives: an
// error status, altered or replaced bytes, a transfer that stops midway, a late answer or a
// refused connection. Faults belong to a path and last until they are cleared or released, whereas
// the unreachable switches act on a whole listener. Tests of held answers run the client on
// another thread and wait for the server's request count before they go on, since only then is the
// request known to have arrived. Most tests share the one pack named here.
constexpr const char* kPack = "/kalvenor/miraty/olum/f2.zip";

TEST(FaultSwitches, ChangeWhatTheNextRequestReceives) {
    TestServers servers;
    const std::string original = fileBytes(servers.contentDir() + kPack);
    // Makes sure there is a pack of some size, so that "shorter than the original" and "same size
    // but other bytes" mean something below.
    ASSERT_GT(original.size(), 100u);
    const std::string replacement = zipArchive({{"f2/", ""}, {"f2/o_f2_a1.mmv", "other"}});

    struct Case {
        const char* name;
        std::function<void()> set;
        bool transferOk;  // the whole body arrived
        int status;
        // Null for the cut case, together with a status of 0: the loop goes on to the next case
        // before reading either, and calling an empty std::function would throw.
        std::function<bool(const std::string&)> body;
    };
    const Case cases[] = {
        {"none", [] {}, true, 200, [&](const std::string& b) { return b == original; }},
        {"status 500", [&] { servers.failPath(kPack, 500); }, true, 500,
         [&](const std::string& b) { return b != original; }},
        {"status 404", [&] { servers.failPath(kPack, 404); }, true, 404,
         [&](const std::string& b) { return b != original; }},
        {"corrupt", [&] { servers.corruptPath(kPack); }, true, 200,
         [&](const std::string& b) {
             return b.size() == original.size() && sha256Hex(b) != sha256Hex(original);
         }},
        {"replacement", [&] { servers.servePath(kPack, replacement); }, true, 200,
         [&](const std::string& b) { return b == replacement; }},
        {"slow", [&] { servers.slowPath(kPack, 20ms, 1ms); }, true, 200,
         [&](const std::string& b) { return b == original; }},
        {"cut", [&] { servers.cutPath(kPack); }, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay set until cleared, so without this each case would run on top of the one
        // before it.
        servers.clearFaults();
        c.set();
        std::string received;
        // The bytes are collected as they come in, because a transfer that fails leaves no
        // response to read a body from.
        auto res = trustingClient(servers)->Get(kPack, [&](const char* data, std::size_t n) {
            received.append(data, n);
            return true;
        });
        EXPECT_EQ(static_cast<bool>(res), c.transferOk) << httplib::to_string(res.error());
        if (!c.transferOk) {
            EXPECT_LT(received.size(), original.size());
            continue;
        }
        EXPECT_EQ(res->status, c.status);
        EXPECT_TRUE(c.body(received));
    }
    // The cut was the last case set, so a full body here shows that clearing removes it on servers
    // that keep running.
    servers.clearFaults();
    auto res = trustingClient(servers)->Get(kPack);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, original);
}

TEST(FaultSwitches, CutAnnouncesTheWholeLengthAndSendsHalf) {
    TestServers servers;
    const std::string original = fileBytes(servers.contentDir() + kPack);
    servers.cutPath(kPack);
    std::string received;
    std::string length;
    // The first callback sees the headers before any body arrives. This is the only way to read
    // the announced length, as the call itself ends without a response.
    auto res = trustingClient(servers)->Get(
        kPack,
        [&](const httplib::Response& r) {
            length = r.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t n) {
            received.append(data, n);
            return true;
        });
    EXPECT_FALSE(res);
    EXPECT_EQ(length, std::to_string(original.size()));
    // Integer division rounds down: of a pack of 101 bytes, 50 would be sent.
    EXPECT_EQ(received, original.substr(0, original.size() / 2));
}

TEST(FaultSwitches, HeldAnswerWaitsForRelease) {
    TestServers servers;
    servers.holdPath(kPack);
    auto pending =
        std::async(std::launch::async, [&] { return trustingClient(servers)->Get(kPack); });
    // The count rises while the answer is still held, so 1 means that the server has the request.
    // Checking the future earlier could pass merely because the client had not connected yet.
    ASSERT_TRUE(eventually([&] { return servers.requestCount(kPack) == 1; }));
    // A wait of zero only asks whether the result is there; timeout means that the client is still
    // waiting.
    EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout);
    // Other paths are not held meanwhile.
    EXPECT_TRUE(trustingClient(servers)->Get("/"));
    servers.releasePath(kPack);
    auto res = pending.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, fileBytes(servers.contentDir() + kPack));
}

TEST(FaultSwitches, HeldAnswerEndsWhenTheServersGo) {
    auto servers = std::make_unique<TestServers>();
    servers->holdPath(kPack);
    // Created here and not inside the task, because it reads the port and certificate path from
    // servers that are destroyed while the task runs.
    auto client = trustingClient(*servers);
    auto pending = std::async(std::launch::async, [&] { return client->Get(kPack); });
    ASSERT_TRUE(eventually([&] { return servers->requestCount(kPack) == 1; }));
    // Destroys the servers with the answer still held. The test can only finish if this returns
    // and the client's call ends as well.
    servers.reset();
    auto res = pending.get();
    // Either a broken connection or an error status will do; what must not arrive is a normal
    // answer.
    EXPECT_TRUE(!res || res->status != 200);
}

TEST(FaultSwitches, UnreachableListenersRefuseAndReopenOnTheSamePort) {
    TestServers servers;
    // The ports are noted before closing, since clients keep the port they were given and
    // reopening must not choose another.
    const int httpsPort = servers.httpsPort();
    const int httpPort = servers.httpPort();
    const httplib::Params form{{"id1", "a"}, {"kar1", "0"}, {"grade1", "miraty"}};

    servers.setUnreachable(true);
    servers.setReportUnreachable(true);
    auto probe = trustingClient(servers)->Get("/");
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.error(), httplib::Error::Connection);
    EXPECT_FALSE(reportClient(servers)->Post("/sendkarnameh.php", form));

    servers.setUnreachable(false);
    servers.setReportUnreachable(false);
    EXPECT_EQ(servers.httpsPort(), httpsPort);
    EXPECT_EQ(servers.httpPort(), httpPort);
    EXPECT_TRUE(trustingClient(servers)->Get("/"));
    EXPECT_TRUE(reportClient(servers)->Post("/sendkarnameh.php", form));
    // Two reports were posted, but the first met a closed listener, so only the second is
    // recorded.
    EXPECT_EQ(servers.reports().size(), 1u);
}

TEST(FaultSwitches, ServersCanStartUnreachable) {
    TestServers::Options options;
    options.startHttps = false;
    TestServers servers(options);
    // The port is already chosen although nothing listens on it, so a client can be pointed at it
    // before the listener opens.
    EXPECT_GT(servers.httpsPort(), 0);
    EXPECT_FALSE(trustingClient(servers)->Get("/"));
    EXPECT_TRUE(reportClient(servers)->Get("/reports"));
    servers.setUnreachable(false);
    EXPECT_TRUE(trustingClient(servers)->Get("/"));
}

TEST(FaultSwitches, ReportPathCanFail) {
    TestServers servers;
    // The switch works on the report server's paths too, and a report answered with 503 must not
    // be stored as received.
    servers.failPath("/sendkarnameh.php", 503);
    auto res = reportClient(servers)->Post(
        "/sendkarnameh.php", httplib::Params{{"id1", "a"}, {"kar1", "0"}, {"grade1", "m"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_TRUE(servers.reports().empty());
}

}  // namespace
}  // namespace miraty::test
