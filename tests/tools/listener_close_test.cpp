// Closing the loopback listeners in every state they can be in: just started, started closed,
// after answering kept-alive clients, while answers are held or sent slowly, and while a
// request arrives during the close. Every close must return; what clients see is checked too.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "clients.h"

namespace miraty::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPack = "/kalvenor/miraty/olum/f2.zip";

// A plain TCP connection to a loopback port, for requests sent in pieces.
class RawConnection {
  public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // One answer with a Content-Length body; empty when the connection ends first.
    std::string receiveAnswer() {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
            out.append(buffer, static_cast<std::size_t>(n));
            const auto end = out.find("\r\n\r\n");
            const auto length = out.find("Content-Length: ");
            if (end != std::string::npos && length != std::string::npos &&
                out.size() >= end + 4 + std::stoul(out.substr(length + 16)))
                return out;
        }
        return {};
    }
    // Everything the server sends until it ends the connection.
    std::string receiveAll() {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

  private:
    int fd_;
    bool connected_ = false;
};

bool refuses(int port) {
    return !RawConnection(port).connected();
}

TEST(ListenerClose, ReturnsRightAfterStartingAndWhenStartedClosed) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        {
            TestServers servers;
            servers.setUnreachable(true);
            servers.setReportUnreachable(true);
            EXPECT_TRUE(refuses(servers.httpsPort()));
            EXPECT_TRUE(refuses(servers.httpPort()));
        }
        TestServers::Options options;
        options.startHttps = false;
        TestServers closed(options);
        EXPECT_TRUE(refuses(closed.httpsPort()));
        closed.setUnreachable(false);
        closed.setUnreachable(true);
        EXPECT_TRUE(refuses(closed.httpsPort()));
        closed.setUnreachable(true);
    }
}

TEST(ListenerClose, KeptAliveClientsReconnectAfterReopening) {
    TestServers servers;
    auto client = trustingClient(servers);
    client->set_keep_alive(true);
    auto report = reportClient(servers);
    report->set_keep_alive(true);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto probe = client->Get("/");
        ASSERT_TRUE(probe) << httplib::to_string(probe.error());
        EXPECT_EQ(probe->body, "ok\n");
        ASSERT_TRUE(report->Get("/reports"));
        servers.setUnreachable(true);
        servers.setReportUnreachable(true);
        EXPECT_FALSE(client->Get("/"));
        EXPECT_FALSE(report->Get("/reports"));
        servers.setUnreachable(false);
        servers.setReportUnreachable(false);
    }
    EXPECT_EQ(servers.requestCount("/"), 3);
}

// Closed after each answer by default; kept alive (as a production server keeps them) when
// asked, and then a close still returns once the idle connections have waited their time.
TEST(ListenerClose, ConnectionsEndWithTheirAnswerUnlessKeptAlive) {
    const std::string request = "GET /reports HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const int keepAlive : {0, 1}) {
        SCOPED_TRACE(keepAlive);
        TestServers::Options options;
        options.keepAliveSeconds = keepAlive;
        TestServers servers(options);
        RawConnection connection(servers.httpPort());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(request));
        const std::string first = connection.receiveAnswer();
        ASSERT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
        EXPECT_EQ(first.find("Connection: close") != std::string::npos, keepAlive == 0) << first;
        connection.send(request);
        EXPECT_EQ(connection.receiveAnswer().empty(), keepAlive == 0);
        EXPECT_EQ(servers.requestCount("/reports"), keepAlive == 0 ? 1 : 2);
        servers.setReportUnreachable(true);
        EXPECT_TRUE(refuses(servers.httpPort()));
        EXPECT_TRUE(connection.receiveAll().empty());
    }
}

TEST(ListenerClose, EndsHeldAndSlowAnswersWhichWaitAgainAfterReopening) {
    TestServers servers;
    const std::string original = fileBytes(servers.contentDir() + kPack);
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"held", [&] { servers.holdPath(kPack); }},
        {"slow before the headers", [&] { servers.slowPath(kPack, 1h); }},
        {"slow body", [&] { servers.slowPath(kPack, 0ms, 1h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        servers.clearFaults();
        c.set();
        const int before = servers.requestCount(kPack);
        auto client = trustingClient(servers);
        std::string received;
        auto pending = std::async(std::launch::async, [&] {
            return client->Get(kPack, [&](const char* data, std::size_t n) {
                received.append(data, n);
                return true;
            });
        });
        ASSERT_TRUE(eventually([&] { return servers.requestCount(kPack) == before + 1; }));
        servers.setUnreachable(true);
        auto res = pending.get();
        EXPECT_TRUE(!res || res->status == 503) << res->status;
        EXPECT_LT(received.size(), original.size());

        // Reopened, the same switch holds or slows the next answer again.
        servers.setUnreachable(false);
        auto again = std::async(std::launch::async, [&] { return client->Get(kPack); });
        ASSERT_TRUE(eventually([&] { return servers.requestCount(kPack) == before + 2; }));
        EXPECT_EQ(again.wait_for(0s), std::future_status::timeout);
        servers.setUnreachable(true);
        again.get();
        servers.setUnreachable(false);
    }
}

TEST(ListenerClose, RequestArrivingWhileClosingIsAnsweredAtOnce) {
    TestServers servers;
    servers.holdPath("/reports");
    // Accepted first: the server takes connections in the order they came.
    RawConnection late(servers.httpPort());
    ASSERT_TRUE(late.connected());
    ASSERT_TRUE(late.send("GET /reports HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    auto held =
        std::async(std::launch::async, [&] { return reportClient(servers)->Get("/reports"); });
    ASSERT_TRUE(eventually([&] { return servers.requestCount("/reports") == 1; }));

    auto closing = std::async(std::launch::async, [&] { servers.setReportUnreachable(true); });
    auto first = held.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 503);
    // The close now waits for the late request, which meets the hold while closing.
    ASSERT_TRUE(late.send("\r\n"));
    const std::string answer = late.receiveAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    closing.get();
    EXPECT_EQ(servers.requestCount("/reports"), 2);
    EXPECT_TRUE(refuses(servers.httpPort()));
}

}  // namespace
}  // namespace miraty::test
