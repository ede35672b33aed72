// The limits every transfer runs under, against scripted loopback servers that send what a
// hostile or broken server would: a chunked body past the maximum, a compressed answer, a huge
// header line or a flood of small ones, a trickle. Each ends at once with one failure, bounded
// in what was taken. The low-speed span is shortened to a second for the test (the app's is 30).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixture_install.h"
#include "platform/qt/qt_network.h"
#include "support/scripted_server.h"

namespace miraty::test {
namespace {

constexpr int kRealWaitMs = 10000;
constexpr std::int64_t kMaxBytes = 1024 * 1024;

std::string chunk(const std::string& bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

struct Outcome {
    std::optional<std::string> error;
    bool completed = false;
    int calls = 0;
};

Outcome downloadFrom(StageDriver& d, const std::string& url, int waitMs = kRealWaitMs) {
    Outcome o;
    platform::DownloadHandlers h;
    h.completed = [&](platform::Bytes) {
        o.completed = true;
        ++o.calls;
    };
    h.failed = [&](const std::string& e) {
        o.error = e;
        ++o.calls;
    };
    auto download = d.network().download(url, h, 0, kMaxBytes);
    EXPECT_TRUE(d.processUntil([&] { return o.calls > 0; }, waitMs));
    d.processUntil([] { return false; }, 50);
    EXPECT_LE(download->bytesReceived(), kMaxBytes);
    return o;
}

TEST(TransferLimits, HostileAnswersFailAtOnce) {
    const std::string piece(16 * 1024, 'x');
    const struct {
        const char* what;
        ScriptedServer::Script script;
        const char* error;
    } cases[] = {
        {"a chunked body without a length past the maximum",
         [&](ScriptedServer::Connection& c) {
             if (!c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                 return;
             for (int i = 0; i < 1024 && c.send(chunk(piece)); ++i) {
             }
         },
         "the transfer is larger than 1048576 bytes"},
        {"a gzip-compressed answer",
         [](ScriptedServer::Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd");
         },
         "the server sent the answer encoded as \"gzip\", which is not accepted"},
        {"one header line over 100 KiB",
         [](ScriptedServer::Connection& c) {
             if (c.send("HTTP/1.1 200 OK\r\nX-Filler: "))
                 for (int i = 0; i < 4096 && c.send(std::string(1024, 'h')); ++i) {
                 }
         },
         "the answer's headers are too large"},
        {"headers over 1 MiB in small lines",
         [](ScriptedServer::Connection& c) {
             if (c.send("HTTP/1.1 200 OK\r\n"))
                 for (int i = 0; i < 1000000 && c.send("X-Line: " + std::string(56, 'l') + "\r\n");
                      ++i) {
                 }
         },
         "the answer's headers are too large"},
        {"an announced body past the maximum",
         [](ScriptedServer::Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n");
             c.pause(5000);
         },
         "the transfer is larger than 1048576 bytes"},
    };
    auto d = fixtureDriver();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.script);
        const Outcome o = downloadFrom(*d, server.address() + "/kalvenor/miraty/olum/f2.zip");
        EXPECT_FALSE(o.completed);
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.error.value_or("(none)"), c.error);
        EXPECT_EQ(d->network().requestsInFlight(), 0);
    }
}

// A server that sends, but slower than the low-speed limit, fails once the span has passed;
// one that keeps above the limit is not cut.
TEST(TransferLimits, ATransferSlowerThanTheLowSpeedLimitFails) {
    auto d = fixtureDriver();
    platform::qt::TransferLimits limits;
    limits.lowSpeedBytes = 1024;
    limits.lowSpeedSeconds = 1;
    d->network().setTransferLimits(limits);
    const struct {
        const char* what;
        int bytesPerPiece;  // one piece every 100 ms
        bool fails;
    } cases[] = {{"a trickle of 100 bytes a second", 10, true},
                 {"a steady 20 KiB a second", 2048, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr int kPieces = 25;
        const int size = c.bytesPerPiece * kPieces;
        ScriptedServer server([&](ScriptedServer::Connection& conn) {
            if (!conn.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                           "\r\n\r\n"))
                return;
            for (int i = 0; i < kPieces; ++i)
                if (!conn.send(std::string(static_cast<std::size_t>(c.bytesPerPiece), 'p')) ||
                    !conn.pause(100))
                    return;
        });
        const Outcome o = downloadFrom(*d, server.address() + "/kalvenor/miraty/olum/f2.zip");
        EXPECT_EQ(o.calls, 1);
        if (c.fails) {
            ASSERT_TRUE(o.error);
            EXPECT_NE(o.error->find("too slow"), std::string::npos) << *o.error;
        } else {
            EXPECT_TRUE(o.completed) << o.error.value_or("");
        }
    }
}

}  // namespace
}  // namespace miraty::test
