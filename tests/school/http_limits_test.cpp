// The report service's HTTP layer against clients no HTTP library would be: framing that can be
// read two ways, oversized headers and bodies, connections that trickle bytes or never finish,
// and one address opening more connections than it may.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "service_rig.h"

namespace miraty::test {
namespace {

std::string cardBody(const std::string& id) {
    return "id1=" + id + "&kar1=" + cyclingValues() + "&grade1=miraty";
}

std::string length(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

std::string chunked(const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

TEST(HttpLimits, FramingThatCanBeReadTwoWaysIsRefusedAndNothingStored) {
    const std::string body = cardBody("framing1");
    const std::string big = cardBody(std::string(9000, 'x'));
    std::string manyHeaders, longHeader = "X-Long: " + std::string(6000, 'a') + "\r\n";
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;  // 0: closed without an answer
    };
    const Case cases[] = {
        {"Content-Length", rawCardPost(body, length(body)), 200},
        {"chunked", rawCardPost(chunked(body), "Transfer-Encoding: chunked\r\n"), 200},
        {"two equal Content-Lengths", rawCardPost(body, length(body) + length(body)), 400},
        {"two different Content-Lengths", rawCardPost(body, length(body) + "Content-Length: 5\r\n"),
         400},
        {"Content-Length with chunked",
         rawCardPost(chunked(body), length(body) + "Transfer-Encoding: chunked\r\n"), 400},
        {"chunked after Content-Length",
         rawCardPost(chunked(body), "Transfer-Encoding: chunked\r\n" + length(body)), 400},
        {"gzip transfer coding", rawCardPost(body, "Transfer-Encoding: gzip\r\n" + length(body)),
         400},
        {"a blank before the colon", rawCardPost(chunked(body), "Transfer-Encoding : chunked\r\n"),
         400},
        {"a malformed Content-Length", rawCardPost(body, "Content-Length: 12a\r\n"), 400},
        {"a negative Content-Length", rawCardPost(body, "Content-Length: -1\r\n"), 400},
        {"100 header lines", rawCardPost(body, manyHeaders + length(body)), 431},
        {"a 6 KB header line", rawCardPost(body, longHeader + length(body)), 431},
        {"a body over 8 KiB", rawCardPost(big, length(big)), 413},
        {"a chunked body over 8 KiB", rawCardPost(chunked(big), "Transfer-Encoding: chunked\r\n"),
         0},
    };
    ServiceRig rig(Backend::Sqlite);
    std::size_t accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(rig.port());
        ASSERT_TRUE(connection.connected());
        connection.send(c.request);
        const int status = connection.status();
        if (c.status == 0) {
            EXPECT_NE(status, 200) << connection.readAll(0);
        } else {
            EXPECT_EQ(status, c.status) << connection.readAll(0);
        }
        accepted += c.status == 200;
        if (c.status != 200) {  // nothing after a refused request is read
            EXPECT_TRUE(connection.closedWithin(2000));
        }
        EXPECT_EQ(rig.stored().size(), accepted);
    }
}

// A connection must deliver its whole request within the limit however steadily it sends: the
// time is not renewed by each byte. The same holds for the next request on a kept-alive one.
TEST(HttpLimits, ARequestThatTricklesInIsCutOffAtItsDeadline) {
    reportserver::HttpLimits limits;
    limits.requestSeconds = 1;
    ServiceRig rig(Backend::Sqlite, teacherConfig(), limits);

    RawConnection slow(rig.port());
    ASSERT_TRUE(slow.send("POST /sendkarnameh.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {  // a byte every 100 ms for at most 4 s
        slow.send("X");
        closed = slow.closedWithin(100);
    }
    EXPECT_TRUE(closed);

    const std::string body = cardBody("kept1");
    RawConnection kept(rig.port());
    ASSERT_TRUE(kept.send(rawCardPost(body, length(body))));
    EXPECT_EQ(kept.status(), 200);
    EXPECT_TRUE(kept.closedWithin(4000));  // no second request came
    EXPECT_EQ(rig.stored().size(), 1u);
}

// Slow connections hold no thread: with 30 of them open (all one address may hold), 50 cards
// from other clients are all answered, and the slow ones are still waiting afterwards.
TEST(HttpLimits, SlowConnectionsDoNotDelayCardsAndOneAddressHoldsAtMost32) {
    ServiceRig rig(Backend::Sqlite);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 30; ++i) {
        slow.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->send("POST /sendkarnameh.php HTTP/1.1\r\nHost: x\r\n"));
    }
    std::vector<std::thread> pupils;
    std::atomic<int> answered{0};
    for (int t = 0; t < 5; ++t)
        pupils.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                answered += rig.post("slow" + std::to_string(t) + "n" + std::to_string(i),
                                     cyclingValues(i)) == 200;
        });
    for (auto& p : pupils)
        p.join();
    EXPECT_EQ(answered, 50);
    EXPECT_EQ(rig.stored().size(), 50u);
    for (auto& c : slow)
        EXPECT_FALSE(c->closedWithin(0));

    // A 33rd connection from 127.0.0.2 ... 40th are closed at once; 32 stay open.
    std::vector<std::unique_ptr<RawConnection>> more;
    for (int i = 0; i < 10; ++i)
        more.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.2"));
    int refused = 0;
    for (auto& c : more)
        refused += c->closedWithin(500);
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(rig.post("other", cyclingValues()), 200);  // another address still gets in
}

// The total is counted over every address: past it a new connection waits unserved (in the
// listening queue) until one closes and makes room.
TEST(HttpLimits, NoMoreConnectionsInAllThanTheLimit) {
    reportserver::HttpLimits limits;
    limits.connections = 10;
    ServiceRig rig(Backend::Sqlite, teacherConfig(), limits);
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 10; ++i)
        open.push_back(
            std::make_unique<RawConnection>(rig.port(), i < 5 ? "127.0.0.5" : "127.0.0.6"));
    for (auto& c : open)
        EXPECT_FALSE(c->closedWithin(100));
    const std::string body = cardBody("room1");
    RawConnection eleventh(rig.port(), "127.0.0.7");
    ASSERT_TRUE(eleventh.send(rawCardPost(body, length(body))));
    EXPECT_EQ(eleventh.status(500), 0);
    EXPECT_EQ(rig.stored().size(), 0u);
    open.pop_back();  // one closes
    EXPECT_EQ(eleventh.status(5000), 200);
    EXPECT_EQ(rig.stored().size(), 1u);
}

}  // namespace
}  // namespace miraty::test
