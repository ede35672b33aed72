// The limits every transfer runs under, against scripted loopback servers that send what a
// hostile or broken server would: a chunked body past the maximum, a compressed answer, a huge
// header line or a flood of small ones, a trickle. Each ends at once with one failure, bounded
// in what was taken. The low-speed span is shortened to a second for the test (the app's is 30).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixture_install.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/qt/transfers/qt_network.h"
#include "support/scripted_server.h"
#include "support/test_servers.h"

namespace miraty::test {
namespace {

// The longest real time to wait for an outcome; a run that ends sooner does not use it up.
constexpr int kRealWaitMs = 10000;
// 1024 * 1024 is the 1048576 written out in the expected error texts, so the two must change
// together.
constexpr std::int64_t kMaxBytes = 1024 * 1024;

// Frames bytes as one HTTP chunk: the size in hexadecimal, then the data, each ended by CRLF. A
// piece of 16 KiB starts with "4000". Empty input would give "0" and a blank line, which ends the
// body, so data chunks must not be empty.
std::string chunk(const std::string& bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

// Both handlers raise calls, so a transfer that reports twice, or reports both success and
// failure, shows up as more than 1.
struct Outcome {
    std::optional<std::string> error;
    bool completed = false;
    int calls = 0;
};

// A download of url kept in memory, or streamed to file when one is given.
Outcome downloadFrom(StageDriver& d, const std::string& url, int waitMs = kRealWaitMs,
                     const std::string& file = {}) {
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
    auto download = file.empty() ? d.network().download(url, h, 0, kMaxBytes)
                                 : d.network().downloadToFile(url, file, h, 0, kMaxBytes);
    // EXPECT and not ASSERT, because a GoogleTest ASSERT can only be used in a function that
    // returns void.
    EXPECT_TRUE(d.processUntil([&] { return o.calls > 0; }, waitMs));
    // The condition never holds, so this simply lets 50 ms pass for a late second report to be
    // counted.
    d.processUntil([] { return false; }, 50);
    // Holds for failed transfers too: what was taken may not pass the maximum even when the server
    // sends more.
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
             // 64 pieces of 16 KiB fill the maximum exactly and the 65th passes it; the loop could
             // send 16 MiB. It ends early once a send fails.
             for (int i = 0; i < 1024 && c.send(chunk(piece)); ++i) {
             }
         },
         "the transfer is larger than 1048576 bytes"},
        {"a gzip-compressed answer",
         [](ScriptedServer::Connection& c) {
             // The body is not gzip data. The expected text names the coding, so the refusal has
             // to come from the header and not from a failed decoding.
             c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd");
         },
         "the server sent the answer encoded as \"gzip\", which is not accepted"},
        {"a content coding named identity",
         [](ScriptedServer::Connection& c) {
             // Identity leaves the bytes as they are, yet an answer that names it is refused as
             // well.
             c.send(
                 "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 4\r\n\r\nabcd");
         },
         "the server sent the answer encoded as \"identity\", which is not accepted"},
        {"a gzip transfer coding",
         [](ScriptedServer::Connection& c) {
             // The chunks are well formed and properly ended, which leaves the gzip coding as the
             // reason to refuse.
             c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
                    chunk(std::string(4096, '\0')) + "0\r\n\r\n");
         },
         "the server sent the answer with the transfer coding \"gzip\", which is not accepted"},
        {"a 206 to a request for the whole body",
         [](ScriptedServer::Connection& c) {
             // Range and length agree with each other; the answer is wrong only because no range
             // was asked for. That holds for the file run too, since the earlier cases left no
             // file to continue.
             c.send(
                 "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-3/8\r\n"
                 "Content-Length: 4\r\n\r\nabcd");
         },
         "the server sent part of the file (206) to a request for all of it"},
        {"one header line over 100 KiB",
         [](ScriptedServer::Connection& c) {
             // The line is never ended, so the client cannot wait for its end before it gives up.
             // Up to 4 MiB would be sent.
             if (c.send("HTTP/1.1 200 OK\r\nX-Filler: "))
                 for (int i = 0; i < 4096 && c.send(std::string(1024, 'h')); ++i) {
                 }
         },
         "the answer's headers are too large"},
        {"headers over 1 MiB in small lines",
         [](ScriptedServer::Connection& c) {
             // Each line is 8 + 56 + 2 = 66 bytes, far below the limit for one line, so it is the
             // sum that must be caught: about 15,900 lines make 1 MiB.
             if (c.send("HTTP/1.1 200 OK\r\n"))
                 for (int i = 0; i < 1000000 && c.send("X-Line: " + std::string(56, 'l') + "\r\n");
                      ++i) {
                 }
         },
         "the answer's headers are too large"},
        {"an announced body past the maximum",
         [](ScriptedServer::Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n");
             // Holding the connection open without sending any body means the failure must come
             // from the announced length, not from bytes received or a closed connection.
             c.pause(5000);
         },
         "the transfer is larger than 1048576 bytes"},
    };
    // One driver serves all the cases, so a request left behind by one would also show in the
    // count of those in flight.
    auto d = fixtureDriver();
    const std::string folder = makeTemporaryDir("miraty-hostile");
    for (const auto& c : cases) {
        // Kept in memory, and streamed to a file, which nothing is left of.
        for (const std::string& file : {std::string(), folder + "/f2.zip:part"}) {
            SCOPED_TRACE(std::string(c.what) + (file.empty() ? " (memory)" : " (file)"));
            ScriptedServer server(c.script);
            const Outcome o = downloadFrom(*d, server.address() + "/kalvenor/miraty/olum/f2.zip",
                                           kRealWaitMs, file);
            EXPECT_FALSE(o.completed);
            EXPECT_EQ(o.calls, 1);
            EXPECT_EQ(o.error.value_or("(none)"), c.error);
            EXPECT_EQ(d->network().requestsInFlight(), 0);
            if (!file.empty()) {
                EXPECT_FALSE(platform::Files::exists(file));
            }
        }
    }
    std::filesystem::remove_all(folder);
}

// A 206 that does not continue the bytes held from where they stop is refused with its reason,
// and the bytes held stay for a better answer.
TEST(TransferLimits, APartialAnswerFromAnotherOffsetIsRefused) {
    auto d = fixtureDriver();
    const std::string folder = makeTemporaryDir("miraty-offset");
    const std::string file = folder + "/f2.zip:part";
    // The length decides the request: 1000 bytes held must ask for the rest from byte 1000.
    const std::string held(1000, 'a');
    ASSERT_TRUE(platform::Files::write(file, platform::Bytes(held.begin(), held.end())));
    // The size and tag match the answer's total of 4000 and its ETag, so the wrong offset is all
    // that is left to refuse.
    const std::string validator = "4000 \"v1\"";
    ASSERT_TRUE(platform::Files::write(platform::downloadValidatorPath(file),
                                       platform::Bytes(validator.begin(), validator.end())));
    // Declared before the server, whose script writes to it, so that it is destroyed after the
    // server.
    std::string asked;
    ScriptedServer server([&asked](ScriptedServer::Connection& c) {
        asked = c.request();
        // Bytes 500 to 3999 are 3500, so the answer is consistent in itself. Its 'b' bytes would
        // stand out among the held 'a' bytes if they were written.
        c.send(
            "HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\n"
            "Content-Range: bytes 500-3999/4000\r\nContent-Length: 3500\r\n\r\n" +
            std::string(3500, 'b'));
    });
    const Outcome o =
        downloadFrom(*d, server.address() + "/kalvenor/miraty/olum/f2.zip", kRealWaitMs, file);
    EXPECT_NE(asked.find("Range: bytes=1000-"), std::string::npos) << asked;
    EXPECT_EQ(o.error.value_or("(none)"),
              "the server sent the file from byte 500, not from byte 1000 as asked");
    EXPECT_EQ(server.requests(), 1) << "not asked again from the start";
    EXPECT_EQ(platform::Files::read(file), platform::Bytes(held.begin(), held.end()));
    std::filesystem::remove_all(folder);
}

// A server that sends, but slower than the low-speed limit, fails once the span has passed;
// one that keeps above the limit is not cut.
TEST(TransferLimits, ATransferSlowerThanTheLowSpeedLimitFails) {
    auto d = fixtureDriver();
    platform::qt::TransferLimits limits;
    // The two cases lie well to either side of this: 10 bytes every 100 ms make 100 a second, and
    // 2048 make 20480.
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
        // 25 pieces at 100 ms last about 2.5 seconds, longer than the one-second span, so the
        // steady transfer is really measured against the limit before it completes.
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
            // ASSERT, because the next line reads the error and must not run without one.
            ASSERT_TRUE(o.error);
            EXPECT_NE(o.error->find("too slow"), std::string::npos) << *o.error;
        } else {
            EXPECT_TRUE(o.completed) << o.error.value_or("");
        }
    }
}

}  // namespace
}  // namespace miraty::test
