// The network against real loopback servers (HTTPS with their own certificate authority,
// trusted through its PEM file; plain HTTP for form posts).
#include <gtest/gtest.h>
#include <QElapsedTimer>

#include <atomic>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixture_install.h"
#include "platform/digest.h"
#include "platform/qt/transfers/http_transfer.h"
#include "platform/qt/transfers/qt_network.h"
#include "support/connect_proxy.h"
#include "support/test_servers.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

namespace miraty::test {
namespace {

constexpr int kRealWaitMs = 10000;

std::string payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

// A plain-http listener on a free port of 127.0.0.1 serving bytes at one path, counting the
// requests it gets, on its own thread until destroyed.
class PlainHttpServer {
  public:
    PlainHttpServer(const std::string& path, std::string bytes) {
        server_.Get(path, [this, bytes = std::move(bytes)](const httplib::Request&,
                                                           httplib::Response& res) {
            ++requests_;
            res.set_content(bytes, "application/zip");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("PlainHttpServer: no free port on 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();  // stop() only ends a listener that runs
    }
    ~PlainHttpServer() {
        server_.stop();
        thread_.join();
    }
    PlainHttpServer(const PlainHttpServer&) = delete;
    PlainHttpServer& operator=(const PlainHttpServer&) = delete;

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_.load(); }

  private:
    httplib::Server server_;
    int port_ = -1;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

class NetworkTest : public ::testing::Test {
  protected:
    NetworkTest() {
        content.addFile("/kalvenor/miraty/olum/f2.zip", big);
        TestServers::Options options;
        options.contentDir = content.path();
        servers = std::make_unique<TestServers>(options);
        d = fixtureDriver(servers->caCertificate());
    }
    std::string url(const std::string& path) const { return servers->downloadServer() + path; }

    struct Outcome {
        std::optional<std::string> bytes;
        std::optional<std::string> error;
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        int calls = 0;
    };
    platform::DownloadHandlers handlers(Outcome& o) {
        platform::DownloadHandlers h;
        h.progress = [&o](std::int64_t r, std::int64_t t) { o.progress.emplace_back(r, t); };
        h.completed = [&o](platform::Bytes b) {
            o.bytes = std::string(b.begin(), b.end());
            ++o.calls;
        };
        h.failed = [&o](const std::string& e) {
            o.error = e;
            ++o.calls;
        };
        return h;
    }
    std::optional<bool> probeOnce(platform::Network& net, const std::string& target,
                                  int timeoutMs = 5000) {
        std::optional<bool> result;
        int calls = 0;
        net.probe(target, timeoutMs, [&](bool reachable) {
            result = reachable;
            ++calls;
        });
        d->processUntil([&] { return calls > 0; }, kRealWaitMs);
        d->advance(timeoutMs);  // the time limit passes: still one report
        EXPECT_EQ(calls, 1);
        return result;
    }

    const std::string big = payload(3 * 1024 * 1024 + 17);
    ContentFolder content;
    std::unique_ptr<TestServers> servers;
    std::unique_ptr<StageDriver> d;
};

TEST_F(NetworkTest, ProbeReportsReachableUnreachableAndTimeOutOnce) {
    EXPECT_EQ(probeOnce(d->network(), url("/")), true);
    servers->failPath("/", 503);  // any answer means the server is there
    EXPECT_EQ(probeOnce(d->network(), url("/")), true);
    servers->clearFaults();

    servers->setUnreachable(true);
    EXPECT_EQ(probeOnce(d->network(), url("/")), false);
    servers->setUnreachable(false);

    // No answer within the limit: unreachable, decided by the event loop's clock.
    servers->holdPath("/");
    std::optional<bool> result;
    int calls = 0;
    d->network().probe(url("/"), 2000, [&](bool r) {
        result = r;
        ++calls;
    });
    d->advance(1999);
    EXPECT_EQ(calls, 0);
    d->advance(1);
    EXPECT_EQ(result, false);
    servers->releasePath("/");
    d->processUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 1);
}

TEST_F(NetworkTest, DownloadStreamsWithProgressAndCompletesWithAllBytes) {
    Outcome o;
    auto download = d->network().download(url("/kalvenor/miraty/olum/f2.zip"), handlers(o));
    ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
    ASSERT_TRUE(o.bytes) << o.error.value_or("");
    EXPECT_EQ(*o.bytes, big);
    EXPECT_EQ(o.calls, 1);
    ASSERT_FALSE(o.progress.empty());
    for (std::size_t i = 1; i < o.progress.size(); ++i)
        EXPECT_LE(o.progress[i - 1].first, o.progress[i].first);
    EXPECT_EQ(o.progress.back().second, static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(download->bytesReceived(), static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(download->bytesTotal(), static_cast<std::int64_t>(big.size()));
}

// The digest is taken as the pieces arrive, with or without an announced length, and is there
// once the transfer has completed, equal to the digest of all the bytes.
TEST_F(NetworkTest, DownloadTakesTheDigestOfTheBodyAsItArrives) {
    for (const bool sized : {true, false}) {
        SCOPED_TRACE(sized ? "announced length" : "pieces without a length");
        const std::string path =
            sized ? "/kalvenor/miraty/olum/f2.zip" : "/kalvenor/miraty/olum/f3.zip";
        servers->servePath(path, big);
        if (!sized)
            servers->unsizedPath(path);
        Outcome o;
        std::string atCompletion;
        std::shared_ptr<platform::Download> download;
        auto h = handlers(o);
        h.completed = [&, complete = h.completed](platform::Bytes b) {
            atCompletion = download->sha256Hex();
            complete(std::move(b));
        };
        download = d->network().download(url(path), h);
        EXPECT_EQ(download->sha256Hex(), "") << "no digest before the body is complete";
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        ASSERT_TRUE(o.bytes) << o.error.value_or("");
        EXPECT_EQ(*o.bytes, big);
        EXPECT_EQ(atCompletion, platform::sha256Hex(big.data(), big.size()));
    }
}

TEST_F(NetworkTest, DownloadFailuresReportAnErrorOnce) {
    const struct {
        const char* what;
        std::function<void(TestServers&)> fault;
        const char* errorPart;
    } cases[] = {
        {"server error", [](TestServers& s) { s.failPath("/kalvenor/miraty/olum/f2.zip", 500); },
         "500"},
        {"missing file", [](TestServers&) {}, "404"},
        {"cut transfer", [](TestServers& s) { s.cutPath("/kalvenor/miraty/olum/f2.zip"); }, ""},
        {"unreachable", [](TestServers& s) { s.setUnreachable(true); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        servers->clearFaults();
        servers->setUnreachable(false);
        c.fault(*servers);
        Outcome o;
        const std::string path = std::string(c.what) == "missing file"
                                     ? "/kalvenor/miraty/olum/f99.zip"
                                     : "/kalvenor/miraty/olum/f2.zip";
        auto download = d->network().download(url(path), handlers(o));
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        d->processUntil([] { return false; }, 50);
        EXPECT_EQ(o.calls, 1);
        ASSERT_TRUE(o.error);
        EXPECT_FALSE(o.error->empty());
        EXPECT_NE(o.error->find(c.errorPart), std::string::npos) << *o.error;
    }
    servers->setUnreachable(false);
}

// A download to a file writes the body there as it arrives (part of it is on storage while the
// server still holds the rest back), completes with no bytes in memory and the digest of the
// file's bytes; one whose body breaks a limit leaves no file.
TEST_F(NetworkTest, DownloadToAFileWritesTheBodyAsItArrives) {
    const std::string path = "/kalvenor/miraty/olum/f2.zip";
    const std::string folder = makeTemporaryDir("miraty-download");
    const std::string file = folder + "/olum/f2.zip:part";
    servers->pauseAfter(path, 2 * 1024 * 1024);
    Outcome o;
    std::optional<std::size_t> completedWith;
    auto h = handlers(o);
    h.completed = [&, complete = h.completed](platform::Bytes b) {
        completedWith = b.size();
        complete(std::move(b));
    };
    auto download = d->network().downloadToFile(url(path), file, h);
    ASSERT_TRUE(d->processUntil(
        [&] {
            std::error_code ec;
            return std::filesystem::file_size(file, ec) >= 1024 * 1024 && !ec;
        },
        kRealWaitMs))
        << "the first bytes never reached the file";
    EXPECT_EQ(o.calls, 0);
    servers->resumePath(path);
    ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
    ASSERT_TRUE(o.bytes) << o.error.value_or("");
    EXPECT_EQ(completedWith, 0u);
    EXPECT_EQ(platform::Files::read(file), platform::Bytes(big.begin(), big.end()));
    EXPECT_EQ(download->sha256Hex(), platform::sha256Hex(big.data(), big.size()));
    EXPECT_EQ(download->bytesReceived(), static_cast<std::int64_t>(big.size()));

    // A body past the maximum leaves nothing: its bytes are not worth continuing.
    servers->unsizedPath(path);
    Outcome tooLarge;
    download = d->network().downloadToFile(url(path), file, handlers(tooLarge), 0, 1024 * 1024);
    ASSERT_TRUE(d->processUntil([&] { return tooLarge.calls > 0; }, kRealWaitMs));
    EXPECT_EQ(tooLarge.error, "the transfer is larger than 1048576 bytes");
    EXPECT_FALSE(platform::Files::exists(file));
    EXPECT_FALSE(platform::Files::exists(platform::downloadValidatorPath(file)));
    std::filesystem::remove_all(folder);
}

// A download to a file that broke off after bytes arrived keeps them with the server's
// validator, and the next download asks for the rest: a 206 continues the file and its digest;
// a changed copy (If-Range no longer matching, so a 200) or held bytes reaching past the copy's
// end (a 416) start it again. Each ends with the whole body, its digest, and no validator left.
TEST_F(NetworkTest, ABrokenDownloadToAFileIsContinuedWhereItStopped) {
    const std::string path = "/kalvenor/miraty/olum/f2.zip";
    const std::string folder = makeTemporaryDir("miraty-resume");
    const std::string file = folder + "/f2.zip:part";
    const std::string validator = platform::downloadValidatorPath(file);
    std::string changed = big;
    changed[changed.size() / 2] ^= 0x5a;
    constexpr std::size_t kBreakAt = 1024 * 1024;
    const auto putWhole = [&](const std::string& bytes) {
        ASSERT_TRUE(platform::Files::write(file, platform::Bytes(bytes.begin(), bytes.end())));
    };
    const struct {
        const char* what;
        std::function<void()> between;
        const std::string& expected;
        int requests;  // for the second download
        int ranged;    // of them, asking for the rest
        bool continued;
    } cases[] = {
        {"continued", [] {}, big, 1, 1, true},
        {"the copy changed", [&] { servers->servePath(path, changed); }, changed, 1, 1, false},
        // Every byte there already (the app stopped before it took them): no request at all.
        {"every byte held", [&] { putWhole(big); }, big, 0, 0, true},
        {"every byte held, of another copy", [&] { putWhole(changed); }, big, 1, 0, false},
        {"held bytes past the end",
         [&] {
             // More bytes held than the copy has, under its own validator.
             auto held = platform::Files::read(validator);
             ASSERT_TRUE(held);
             std::string text(held->begin(), held->end());
             text = std::to_string(big.size() + kBreakAt) + text.substr(text.find(' '));
             ASSERT_TRUE(
                 platform::Files::write(validator, platform::Bytes(text.begin(), text.end())));
             const std::string padded = big + std::string(16, 'x');
             ASSERT_TRUE(
                 platform::Files::write(file, platform::Bytes(padded.begin(), padded.end())));
         },
         big, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        servers->clearFaults();
        platform::removeDownload(file);
        servers->pauseAfter(path, kBreakAt);
        Outcome broken;
        auto download = d->network().downloadToFile(url(path), file, handlers(broken));
        ASSERT_TRUE(d->processUntil(
            [&] {
                std::error_code ec;
                return servers->pausedAnswers(path) == 1 &&
                       std::filesystem::file_size(file, ec) == kBreakAt;
            },
            kRealWaitMs));
        servers->setUnreachable(true);  // the connection drops
        servers->setUnreachable(false);
        ASSERT_TRUE(d->processUntil([&] { return broken.calls > 0; }, kRealWaitMs));
        ASSERT_TRUE(broken.error);
        ASSERT_EQ(std::filesystem::file_size(file), kBreakAt);
        ASSERT_TRUE(platform::Files::exists(validator));

        servers->clearFaults();
        c.between();
        const int requests = servers->requestCount(path);
        const int ranged = servers->rangedRequestCount(path);
        Outcome o;
        // With the digest the deployment holds for the pack.
        download = d->network().downloadToFile(url(path), file, handlers(o), 0,
                                               platform::kMaxDownloadBytes,
                                               platform::sha256Hex(big.data(), big.size()));
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        ASSERT_TRUE(o.bytes) << o.error.value_or("");
        EXPECT_EQ(platform::Files::read(file),
                  platform::Bytes(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(download->sha256Hex(), platform::sha256Hex(c.expected.data(), c.expected.size()));
        EXPECT_FALSE(platform::Files::exists(validator));
        EXPECT_EQ(servers->requestCount(path) - requests, c.requests);
        EXPECT_EQ(servers->rangedRequestCount(path) - ranged, c.ranged) << "the rest was asked for";
        ASSERT_FALSE(o.progress.empty());
        // Continued: the bar starts where the broken transfer stopped. (Started again, the
        // bytes held would show in the file, which is the copy's.)
        if (c.continued) {
            EXPECT_GE(o.progress.front().first, static_cast<std::int64_t>(kBreakAt));
        }
    }
    std::filesystem::remove_all(folder);
}

// A redirect to another path of the same https server is followed: the download completes
// with the target's bytes, length and digest, whatever the redirect's status and whether its
// Location is a whole address or a path.
TEST_F(NetworkTest, RedirectsWithinHttpsAreFollowed) {
    const std::string from = "/kalvenor/miraty/olum/f2.zip";
    const std::string to = "/kalvenor/miraty/olum/f3.zip";
    const std::string target = payload(200 * 1024 + 3) + "the target";
    const struct {
        int status;
        bool wholeAddress;
    } cases[] = {{301, true}, {302, false}, {307, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.wholeAddress ? "whole address" : "path");
        servers->clearFaults();
        servers->servePath(to, target);
        servers->redirectPath(from, c.wholeAddress ? url(to) : to, c.status);
        const int before = servers->requestCount(to);
        Outcome o;
        auto download = d->network().download(url(from), handlers(o));
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        ASSERT_TRUE(o.bytes) << o.error.value_or("");
        EXPECT_EQ(*o.bytes, target);
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(download->sha256Hex(), platform::sha256Hex(target.data(), target.size()));
        ASSERT_FALSE(o.progress.empty());
        EXPECT_EQ(o.progress.back().second, static_cast<std::int64_t>(target.size()));
        EXPECT_EQ(servers->requestCount(to), before + 1);
    }
}

// A redirect that would leave https for plain http fails without asking the plain address
// (which would have served a pack), and redirects in a loop fail instead of going round for
// ever; either way one failure and no bytes.
TEST_F(NetworkTest, RedirectsToPlainHttpOrInALoopFail) {
    const std::string from = "/kalvenor/miraty/olum/f2.zip";
    const std::string other = "/kalvenor/miraty/olum/f3.zip";
    PlainHttpServer plain(from, "a pack sent in the clear");
    const struct {
        const char* what;
        std::function<void()> redirect;
        const char* error;
        int otherAskedAtLeast;  // requests for the other path: the loop went round
    } cases[] = {
        {"to plain http", [&] { servers->redirectPath(from, plain.address() + from, 301); },
         "redirect from https to an insecure address refused", 0},
        {"in a loop",
         [&] {
             servers->redirectPath(from, other, 302);
             servers->redirectPath(other, url(from), 307);
         },
         "too many redirects", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        servers->clearFaults();
        c.redirect();
        const int before = servers->requestCount(other);
        Outcome o;
        auto download = d->network().download(url(from), handlers(o));
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        d->processUntil([] { return false; }, 50);
        EXPECT_EQ(o.calls, 1);
        EXPECT_FALSE(o.bytes);
        EXPECT_EQ(o.error.value_or("(none)"), c.error);
        EXPECT_TRUE(o.progress.empty());
        EXPECT_EQ(download->bytesReceived(), 0);
        EXPECT_EQ(d->network().requestsInFlight(), 0);
        EXPECT_GE(servers->requestCount(other) - before, c.otherAskedAtLeast);
    }
    EXPECT_EQ(plain.requests(), 0);
}

TEST_F(NetworkTest, DownloadTimeOutAndAbort) {
    servers->holdPath("/kalvenor/miraty/olum/f2.zip");
    Outcome timedOut;
    auto a = d->network().download(url("/kalvenor/miraty/olum/f2.zip"), handlers(timedOut), 3000);
    Outcome aborted;
    auto b = d->network().download(url("/kalvenor/miraty/olum/f2.zip"), handlers(aborted));
    d->advance(2999);
    EXPECT_EQ(timedOut.calls, 0);
    b->abort();
    d->advance(1);
    EXPECT_EQ(timedOut.calls, 1);
    EXPECT_EQ(timedOut.error, "timed out");
    servers->releasePath("/kalvenor/miraty/olum/f2.zip");
    d->processUntil([] { return false; }, 300);
    EXPECT_EQ(aborted.calls, 0);
    EXPECT_TRUE(aborted.progress.empty());
    EXPECT_EQ(timedOut.calls, 1);
}

// A transfer the server has stopped sending in the middle of its body: the time limit (on the
// manual clock) or abort() ends it, and its worker ends too, although the server still holds
// the connection open; nothing runs after the one outcome.
TEST_F(NetworkTest, TimeLimitAndAbortStopTheWorkerInTheMiddleOfTheBody) {
    constexpr std::size_t kSent = 1024 * 1024;
    const std::string path = "/kalvenor/miraty/olum/f2.zip";
    for (const bool byTimeLimit : {true, false}) {
        SCOPED_TRACE(byTimeLimit ? "time limit" : "abort");
        servers->clearFaults();
        servers->pauseAfter(path, kSent);
        Outcome o;
        auto download = d->network().download(url(path), handlers(o), byTimeLimit ? 5000 : 0);
        ASSERT_TRUE(d->processUntil(
            [&] {
                return servers->pausedAnswers(path) == 1 && !o.progress.empty() &&
                       o.progress.back().first > 0;
            },
            kRealWaitMs));
        EXPECT_LE(o.progress.back().first, static_cast<std::int64_t>(kSent));
        EXPECT_EQ(o.progress.back().second, static_cast<std::int64_t>(big.size()));
        EXPECT_EQ(o.calls, 0);
        if (byTimeLimit) {
            d->advance(4999);
            EXPECT_EQ(o.calls, 0);
            d->advance(1);
            EXPECT_EQ(o.calls, 1);
            EXPECT_EQ(o.error, "timed out");
        } else {
            const std::size_t progressSeen = o.progress.size();
            download->abort();
            d->advance(60000);
            EXPECT_EQ(o.calls, 0);
            EXPECT_EQ(o.progress.size(), progressSeen);
        }
        // The worker has ended while the server still waits to send the rest.
        EXPECT_TRUE(
            d->processUntil([&] { return d->network().requestsInFlight() == 0; }, kRealWaitMs));
        EXPECT_EQ(servers->pausedAnswers(path), 1);
        servers->resumePath(path);
        d->processUntil([] { return false; }, 100);
        EXPECT_EQ(o.calls, byTimeLimit ? 1 : 0);
        EXPECT_FALSE(o.bytes);
    }
}

// The app ending while downloads are on their way (waiting for the answer, or in the middle of
// the body): the network is destroyed at once, its workers end with it, and no handler runs.
TEST_F(NetworkTest, EndingTheAppWhileDownloadsAreOnTheirWayRunsNoHandler) {
    const std::string waiting = "/kalvenor/miraty/olum/f3.zip";
    const std::string midBody = "/kalvenor/miraty/olum/f2.zip";
    servers->servePath(waiting, big);
    servers->holdPath(waiting);
    servers->pauseAfter(midBody, 64 * 1024);
    auto app = fixtureDriver(servers->caCertificate());
    Outcome a, b;
    auto first = app->network().download(url(waiting), handlers(a), 5000);
    auto second = app->network().download(url(midBody), handlers(b));
    ASSERT_TRUE(
        app->processUntil([&] { return servers->pausedAnswers(midBody) == 1; }, kRealWaitMs));
    EXPECT_EQ(app->network().requestsInFlight(), 2);
    QElapsedTimer exit;
    exit.start();
    app.reset();  // the downloads outlive the network that made them
    // Not a speed figure: a worker that cancelling did not wake would hold the exit for the
    // whole silence limit of its connection.
    EXPECT_LT(exit.elapsed(), platform::qt::kSilenceLimitSeconds * 1000 / 2);
    first->abort();
    second.reset();
    d->advance(10000);
    d->processUntil([] { return false; }, 100);
    EXPECT_EQ(a.calls + b.calls, 0);
    EXPECT_TRUE(a.progress.empty());
}

// A certificate from an authority that is trusted, but for another name than the server's
// address, is refused by every kind of request: the probe, the download and a post. A
// certificate whose alternative names are for another name is refused even when its common
// name is the address.
TEST(NetworkNames, ACertificateForAnotherNameIsRefused) {
    const struct {
        const char* what;
        const char* alternative;
        const char* common;
    } cases[] = {
        {"another name altogether", "DNS:elsewhere.invalid", "elsewhere.invalid"},
        {"alternative names for another", "DNS:elsewhere.invalid", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContentFolder content;
        content.addFile("/kalvenor/miraty/olum/f2.zip", "a pack");
        TestServers::Options options;
        options.contentDir = content.path();
        options.certificateNames = c.alternative;
        options.certificateCommonName = c.common;
        TestServers servers(options);
        auto d = fixtureDriver(servers.caCertificate());

        std::optional<bool> reachable;
        d->network().probe(servers.downloadServer() + "/", 5000, [&](bool r) { reachable = r; });
        ASSERT_TRUE(d->processUntil([&] { return reachable.has_value(); }, kRealWaitMs));
        EXPECT_EQ(reachable, false);

        std::optional<std::string> error;
        bool completed = false;
        platform::DownloadHandlers h;
        h.completed = [&](platform::Bytes) { completed = true; };
        h.failed = [&](const std::string& e) { error = e; };
        auto download =
            d->network().download(servers.downloadServer() + "/kalvenor/miraty/olum/f2.zip", h);
        ASSERT_TRUE(d->processUntil([&] { return error || completed; }, kRealWaitMs));
        EXPECT_FALSE(completed);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("certificate"), std::string::npos) << *error;
        EXPECT_EQ(servers.requestCount("/kalvenor/miraty/olum/f2.zip"), 0);

        std::optional<platform::PostResult> posted;
        d->network().postForm(servers.downloadServer() + "/sendkarnameh.php", {{"id1", "x"}}, 5000,
                              [&](const platform::PostResult& r) { posted = r; });
        ASSERT_TRUE(d->processUntil([&] { return posted.has_value(); }, kRealWaitMs));
        EXPECT_FALSE(posted->ok);
        EXPECT_EQ(posted->httpStatus, 0);
        EXPECT_NE(posted->error.find("certificate"), std::string::npos) << posted->error;
        EXPECT_EQ(servers.requestCount("/sendkarnameh.php"), 0);
    }
}

TEST_F(NetworkTest, CertificatesAreVerified) {
    // A second driver that does not trust the servers' authority.
    auto untrusting = fixtureDriver();
    std::optional<bool> reachable;
    untrusting->network().probe(url("/"), 5000, [&](bool r) { reachable = r; });
    untrusting->processUntil([&] { return reachable.has_value(); }, kRealWaitMs);
    EXPECT_EQ(reachable, false);

    Outcome o;
    auto download =
        untrusting->network().download(url("/kalvenor/miraty/olum/f2.zip"), handlers(o));
    ASSERT_TRUE(untrusting->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
    EXPECT_FALSE(o.bytes);
    ASSERT_TRUE(o.error);

    // Trusting the authority later makes the same server good.
    EXPECT_TRUE(untrusting->runtime().addCaCertificate(servers->caCertificate()));
    reachable.reset();
    untrusting->network().probe(url("/"), 5000, [&](bool r) { reachable = r; });
    untrusting->processUntil([&] { return reachable.has_value(); }, kRealWaitMs);
    EXPECT_EQ(reachable, true);
    Outcome trusted;
    download =
        untrusting->network().download(url("/kalvenor/miraty/olum/f2.zip"), handlers(trusted));
    ASSERT_TRUE(untrusting->processUntil([&] { return trusted.calls > 0; }, kRealWaitMs));
    EXPECT_EQ(trusted.bytes, big) << trusted.error.value_or("");
    EXPECT_FALSE(untrusting->runtime().addCaCertificate("/nonexistent/ca.pem"));
}

// The proxy from the environment, as a school network sets it: a pack download goes through
// it as a CONNECT tunnel (the pack's bytes and digest as sent, the server's certificate still
// verified end to end), unless no_proxy names the server.
class ProxyEnvironment {
  public:
    ProxyEnvironment(const std::string& proxy, const char* noProxy) {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            unsetenv(name);
        }
        setenv("https_proxy", proxy.c_str(), 1);
        if (noProxy)
            setenv("no_proxy", noProxy, 1);
    }
    ~ProxyEnvironment() {
        for (const char* name : {"https_proxy", "no_proxy"})
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(NetworkTest, PackDownloadsGoThroughTheProxyOfTheEnvironment) {
    const std::string path = "/kalvenor/miraty/olum/f2.zip";
    const std::string pack = zipArchive({{"f2/", ""}, {"f2/o_f2_a1.mmv", payload(700 * 1024)}});
    servers->servePath(path, pack);
    const std::string server = "127.0.0.1:" + std::to_string(servers->httpsPort());
    const struct {
        const char* noProxy;
        bool throughProxy;
    } cases[] = {{nullptr, true}, {"127.0.0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noProxy ? "no_proxy names the server" : "through the proxy");
        ConnectProxy proxy;
        ProxyEnvironment environment(proxy.address(), c.noProxy);
        Outcome o;
        auto download = d->network().download(url(path), handlers(o));
        ASSERT_TRUE(d->processUntil([&] { return o.calls > 0; }, kRealWaitMs));
        ASSERT_TRUE(o.bytes) << o.error.value_or("");
        EXPECT_EQ(*o.bytes, pack);
        EXPECT_EQ(download->sha256Hex(), sha256Hex(pack));
        if (c.throughProxy) {
            EXPECT_EQ(proxy.targets(), std::vector<std::string>{server});
            EXPECT_GE(proxy.bytesRelayed(), static_cast<std::int64_t>(pack.size()));
        } else {
            EXPECT_TRUE(proxy.targets().empty());
        }
    }
}

TEST_F(NetworkTest, FormPostArrivesAsSentAndReportsTheStatus) {
    const std::string tricky = "a+b&c=d %/?#ü٪";
    std::optional<platform::PostResult> result;
    d->network().postForm(servers->reportServer() + "/sendkarnameh.php",
                          {{"id1", tricky}, {"kar1", "k_o_f1=4&k_o_f2=3"}, {"grade1", "5"}}, 5000,
                          [&](const platform::PostResult& r) { result = r; });
    ASSERT_TRUE(d->processUntil([&] { return result.has_value(); }, kRealWaitMs));
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_EQ(result->httpStatus, 200);
    ASSERT_EQ(servers->reports().size(), 1u);
    EXPECT_EQ(servers->reports()[0].id1, tricky);
    EXPECT_EQ(servers->reports()[0].kar1, "k_o_f1=4&k_o_f2=3");

    // A field missing: the server answers 400.
    result.reset();
    d->network().postForm(servers->reportServer() + "/sendkarnameh.php", {{"id1", "x"}}, 5000,
                          [&](const platform::PostResult& r) { result = r; });
    ASSERT_TRUE(d->processUntil([&] { return result.has_value(); }, kRealWaitMs));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->httpStatus, 400);
    EXPECT_FALSE(result->error.empty());

    servers->setReportUnreachable(true);
    result.reset();
    d->network().postForm(servers->reportServer() + "/sendkarnameh.php", {{"id1", "x"}}, 5000,
                          [&](const platform::PostResult& r) { result = r; });
    ASSERT_TRUE(d->processUntil([&] { return result.has_value(); }, kRealWaitMs));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->httpStatus, 0);
}

TEST(FormEncoding, EveryReservedByteIsPercentEncoded) {
    const struct {
        platform::FormFields fields;
        const char* body;
    } cases[] = {
        {{{"id1", "abc-._~XYZ09"}}, "id1=abc-._~XYZ09"},
        {{{"a", "1+1=2"}, {"b", "x&y"}}, "a=1%2B1%3D2&b=x%26y"},
        {{{"s", "a b/?#%"}}, "s=a%20b%2F%3F%23%25"},
        {{{"fa", "ب"}}, "fa=%D8%A8"},
        {{{"empty", ""}}, "empty="},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::qt::encodeForm(c.fields), c.body);
}

TEST(Browser, OffscreenRunsOnlyNoteTheAddress) {
    auto d = fixtureDriver();
    d->network().openInBrowser("https://127.0.0.1:1/panel/help");
    EXPECT_EQ(d->network().openedUrls(),
              std::vector<std::string>{"https://127.0.0.1:1/panel/help"});
}

TEST(NetworkChange, KeyedHandlersRunOncePerChange) {
    auto d = fixtureDriver();
    int a = 0, b = 0;
    d->network().onNetworkChange("shared", [&] { ++a; });
    d->network().onNetworkChange("shared", [&] { a += 100; });
    d->network().onNetworkChange("other", [&] { ++b; });
    d->network().notifyNetworkChange();
    d->network().notifyNetworkChange();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
}

}  // namespace
}  // namespace miraty::test
