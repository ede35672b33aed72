// The network against real loopback servers (HTTPS with their own certificate authority,
// trusted through its PEM file; plain HTTP for form posts).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture_install.h"
#include "platform/digest.h"
#include "platform/qt/qt_network.h"
#include "support/test_servers.h"

namespace miraty::test {
namespace {

constexpr int kRealWaitMs = 10000;

std::string payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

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
    EXPECT_FALSE(untrusting->runtime().addCaCertificate("/nonexistent/ca.pem"));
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
