// The report service's HTTP layer against clients no HTTP library would be: framing that can be
// read two ways, oversized headers and bodies, connections that trickle bytes or never finish,
// and one address opening more connections than it may.
#include <gtest/gtest.h>

#include <algorithm>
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

// Slow connections hold no thread: with 30 of them open (all one address may hold here), 50
// cards from other clients are all answered, and the slow ones are still waiting afterwards.
TEST(HttpLimits, SlowConnectionsDoNotDelayCardsAndOneAddressHoldsAtMost32) {
    reportserver::HttpLimits limits;
    limits.connectionsPerAddress = 32;
    ServiceRig rig(Backend::Sqlite, teacherConfig(), limits);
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

// The connections in all are lowered to what the open-files limit holds, with room for those
// being closed and the service's own files; never raised.
TEST(HttpLimits, TheTotalFitsTheOpenFilesLimit) {
    struct Case {
        long openFiles;
        int connections;
    };
    const Case cases[] = {{1024, 739}, {8192, 7111}, {20000, 16384}, {65536, 16384}, {100, 16}};
    for (const Case& c : cases) {
        const reportserver::HttpLimits fitted =
            reportserver::fitToDescriptors(reportserver::HttpLimits{}, c.openFiles);
        EXPECT_EQ(fitted.connections, c.connections) << c.openFiles;
        EXPECT_LE(reportserver::mhdConnectionLimit(fitted) + 128, std::max(c.openFiles, 300L))
            << c.openFiles;
    }
}

// A card on a new connection; whether it was stored (answered 200). The connection stays
// open, kept alive and idle, unless close is set.
bool postOn(RawConnection& c, const std::string& id, bool close = false) {
    const std::string body = cardBody(id);
    return c.send(rawCardPost(body, length(body) + (close ? "Connection: close\r\n" : ""))) &&
           c.status() == 200;
}

// A class behind one address: tablets that sent their card keep their connections alive, and
// the next ones from that address are never refused for them. At the address's limit its
// oldest idle connection makes room; requests under way (however slow) still count.
TEST(HttpLimits, IdleConnectionsOfAnAddressMakeRoomAndRequestsUnderWayCount) {
    reportserver::HttpLimits limits;
    limits.connectionsPerAddress = 8;
    ServiceRig rig(Backend::Sqlite, teacherConfig(), limits);
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.9"));
        ASSERT_TRUE(postOn(*idle.back(), "idle" + std::to_string(i)));
    }
    for (int i = 0; i < 8; ++i) {  // each takes the place of the oldest idle one
        slow.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.9"));
        ASSERT_TRUE(slow.back()->send("POST /sendkarnameh.php HTTP/1.1\r\n"));
        EXPECT_TRUE(idle[static_cast<std::size_t>(i)]->closedWithin(2000)) << i;
        for (std::size_t later = static_cast<std::size_t>(i) + 1; later < idle.size(); ++later)
            EXPECT_FALSE(idle[later]->closedWithin(0)) << i << " " << later;
    }
    RawConnection ninth(rig.port(), "127.0.0.9");  // 8 requests under way: refused
    EXPECT_TRUE(ninth.closedWithin(2000));
    for (auto& c : slow)
        EXPECT_FALSE(c->closedWithin(0));
    RawConnection other(rig.port(), "127.0.0.10");
    EXPECT_TRUE(postOn(other, "other", true));
    EXPECT_EQ(rig.stored().size(), 9u);
}

// 60 tablets of one class post at once from one address while 40 that already sent keep their
// connections alive: every card is stored once.
TEST(HttpLimits, AClassOfSixtyBehindOneAddressSendsEveryCard) {
    ServiceRig rig(Backend::Sqlite);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.11"));
        ASSERT_TRUE(postOn(*idle.back(), "sent" + std::to_string(i)));
    }
    std::atomic<int> stored{0};
    std::vector<std::thread> tablets;
    for (int t = 0; t < 60; ++t)
        tablets.emplace_back([&, t] {
            RawConnection c(rig.port(), "127.0.0.11");
            stored += postOn(c, "class" + std::to_string(t));
        });
    for (auto& t : tablets)
        t.join();
    EXPECT_EQ(stored, 60);
    EXPECT_EQ(rig.stored().size(), 100u);
}

// At the total limit a new connection is taken, not refused: the oldest idle connections are
// closed first, then the slowest requests under way (the fewest bytes for the longest time).
TEST(HttpLimits, AtTheTotalLimitIdleThenTheSlowestMakeRoom) {
    reportserver::HttpLimits limits;
    limits.connections = 10;
    ServiceRig rig(Backend::Sqlite, teacherConfig(), limits);
    std::vector<std::unique_ptr<RawConnection>> idle, slow, quick;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.5"));
        ASSERT_TRUE(postOn(*idle.back(), "idle" + std::to_string(i)));
    }
    const std::string head = "POST /sendkarnameh.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.6"));
        ASSERT_TRUE(slow.back()->send("P"));
        quick.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.7"));
        ASSERT_TRUE(quick.back()->send(head + "X-Filler: " + std::string(600, 'f') + "\r\n"));
    }
    quick.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.7"));
    ASSERT_TRUE(quick.back()->send(head));                         // 10 open now
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // none is a new one any more

    auto openOf = [](const std::vector<std::unique_ptr<RawConnection>>& group) {
        int n = 0;
        for (const auto& c : group)
            n += !c->closedWithin(0);
        return n;
    };
    // Newcomers that have just begun their requests, each taking the place of another.
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    auto newcomer = [&] {
        newcomers.push_back(std::make_unique<RawConnection>(rig.port(), "127.0.0.8"));
        EXPECT_TRUE(newcomers.back()->send(head));
    };
    for (std::size_t n = 0; n < 3; ++n) {
        newcomer();
        EXPECT_TRUE(idle[n]->closedWithin(2000)) << n;
    }
    EXPECT_EQ(openOf(slow), 3);
    for (std::size_t n = 0; n < 3; ++n) {
        newcomer();
        EXPECT_TRUE(slow[n]->closedWithin(2000)) << n;
    }
    EXPECT_EQ(openOf(quick), 4);
    EXPECT_EQ(openOf(newcomers), 6);
    RawConnection last(rig.port(), "127.0.0.8");
    EXPECT_TRUE(postOn(last, "last"));
    EXPECT_EQ(rig.stored().size(), 4u);
}

}  // namespace
}  // namespace miraty::test
