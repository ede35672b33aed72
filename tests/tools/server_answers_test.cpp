// What the development server answers: probe, packs, banner, information pages, TLS trust.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/deployment.h"
#include "clients.h"
#include "devserver/deployment_files.h"
#include "devserver/info_pages.h"

namespace miraty::test {
namespace {

// All tests of this suite share one set of servers, started before the first and deleted after the
// last. Request counts therefore carry over from test to test, and a test has to compare
// differences, not totals.
class ServerAnswers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { servers_ = new TestServers(); }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }
    static TestServers* servers_;
};
// A static member that is not inline needs this definition outside the class, or the program does
// not link.
TestServers* ServerAnswers::servers_ = nullptr;

TEST_F(ServerAnswers, ServesProbePacksAndBannerFromTheContentFolder) {
    const catalogue::Deployment deployment = servers_->deployment();
    struct Case {
        const char* path;
        const char* type;
        bool hasDigest;
    };
    const Case cases[] = {
        {"/", "text/plain", false},
        {"/kalvenor/miraty/olum/f2.zip", "application/zip", true},
        {"/kalvenor/miraty/Riazi/f7.zip", "application/zip", true},
        {"/kalvenor/miraty/olum/sher/sh_olum1.mmv.zip", "application/zip", true},
        {"/kalvenor/miraty/tashvigh.zip", "application/zip", true},
        {"/kalvenor/miraty/tizer.zip", "application/zip", true},
        {"/panel/storage/pictures/banners/default.jpg", "image/jpeg", false},
    };
    auto client = trustingClient(*servers_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = client->Get(c.path);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        // The probe answer at "/" has no file in the content folder to compare with. The other
        // paths begin with a slash, so appending them to the folder gives the file's name.
        if (std::string(c.path) != "/") {
            EXPECT_EQ(res->body, fileBytes(servers_->contentDir() + c.path));
        }
        if (c.hasDigest) {
            // Hashes the bytes that arrived, which ties the deployment's digest table to what is
            // really sent and not just to the file on disk.
            EXPECT_EQ(deployment.digest(c.path), sha256Hex(res->body));
        }
    }
}

// A pack is served with an ETag and answers a Range for its rest: 206 with exactly the rest
// and its Content-Range while If-Range names the ETag; the whole pack (200) when If-Range names
// another; 416 for a start at or past its end.
TEST_F(ServerAnswers, PacksAnswerARangeForTheirRest) {
    const std::string path = "/kalvenor/miraty/olum/f2.zip";
    const std::string whole = fileBytes(servers_->contentDir() + path);
    // The cases cut the pack at byte 1000, and substr would throw if the pack were shorter than
    // that.
    ASSERT_GT(whole.size(), 1000u);
    auto client = trustingClient(*servers_);
    auto first = client->Get(path);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(first->get_header_value("Accept-Ranges"), "bytes");
    const std::string size = std::to_string(whole.size());
    const struct {
        const char* what;
        std::string range, ifRange;
        int status;
        std::string body, contentRange;
    } cases[] = {
        {"the rest", "bytes=1000-", etag, 206, whole.substr(1000),
         "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + size},
        {"the rest, no If-Range", "bytes=1000-", "", 206, whole.substr(1000),
         "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + size},
        {"another copy", "bytes=1000-", "\"elsewhere\"", 200, whole, ""},
        {"past the end", "bytes=" + size + "-", etag, 416, "", "bytes */" + size},
    };
    // Taken after the plain request above, so the difference at the end covers just the requests
    // of the loop.
    const int rangedBefore = servers_->rangedRequestCount(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers headers = {{"Range", c.range}};
        // An empty entry means that the header is left out, which is a different case from sending
        // it with an empty value.
        if (!c.ifRange.empty())
            headers.emplace("If-Range", c.ifRange);
        auto res = client->Get(path, headers);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        // The body of a 416 answer is left open; its status and Content-Range are what count.
        if (c.status != 416) {
            EXPECT_EQ(res->body, c.body);
        }
        // A missing header reads as an empty string, so the whole-pack case also checks that no
        // Content-Range is sent.
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
    }
    // All four count as ranged requests, including the one answered with the whole pack and the
    // one refused with 416.
    EXPECT_EQ(servers_->rangedRequestCount(path) - rangedBefore, 4);
}

TEST_F(ServerAnswers, BannerIsAJpegUnlikeTheInstalledOne) {
    auto res = trustingClient(*servers_)->Get("/panel/storage/pictures/banners/default.jpg");
    ASSERT_TRUE(res);
    ASSERT_GT(res->body.size(), 3u);
    // A JPEG file starts with the bytes FF D8 FF. The length check before this keeps the
    // comparison from passing on a bare header.
    EXPECT_EQ(res->body.substr(0, 3), std::string("\xFF\xD8\xFF"));
    const std::string installed = std::string(MIRATY_SHARE_DIR) + "/banner/default.jpg";
    // The installed banner may be absent on the machine that runs the tests; the comparison is
    // then skipped and the test still passes.
    if (std::filesystem::exists(installed)) {
        EXPECT_NE(res->body, fileBytes(installed));
    }
}

TEST_F(ServerAnswers, InformationPagesArePersianHtml) {
    auto client = trustingClient(*servers_, "localhost");
    for (const char* path : {"/panel/about", "/panel/help", "/panel/friend", "/panel/sokhan"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(res->body.find("dir=\"rtl\""), std::string::npos);
        EXPECT_NE(res->body.find("<meta charset=\"utf-8\">"), std::string::npos);
        // Arabic-script letters are two-byte UTF-8 sequences led by 0xD8..0xDB.
        EXPECT_NE(res->body.find_first_of("\xD8\xD9\xDA\xDB"), std::string::npos);
        EXPECT_EQ(res->body, devserver::infoPage(path).value());
    }
}

TEST_F(ServerAnswers, UnknownAndClimbingPathsAreNotFound) {
    auto client = trustingClient(*servers_);
    // %2e%2e is an encoded ".." and %2F an encoded slash. The first climbing path would resolve to
    // the default banner, which is served under its plain address, so its 404 shows that the climb
    // itself is refused and not that a file is absent. A folder and a GET of the report address
    // are not found either.
    for (const char* path :
         {"/kalvenor/miraty/olum/f99.zip", "/kalvenor/miraty/olum",
          "/kalvenor/miraty/%2e%2e/%2e%2e/panel/storage/pictures/banners/default.jpg",
          "/kalvenor/miraty/olum/%2e%2e/Riazi/f1.zip",
          "/panel/storage/pictures/banners/..%2F..%2F..%2Fkalvenor/miraty/tizer.zip",
          "/panel/other", "/sendkarnameh.php"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 404);
    }
}

TEST_F(ServerAnswers, CertificateIsTrustedOnlyThroughTheServersAuthority) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(trustingClient(*servers_, host)->Get("/"));
    }
    // This client verifies certificates but is never given the servers' authority, so the request
    // must fail with the verification error and not merely with a lost connection.
    httplib::SSLClient stranger("127.0.0.1", servers_->httpsPort());
    stranger.enable_server_certificate_verification(true);
    auto res = stranger.Get("/");
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
}

TEST_F(ServerAnswers, CountsRequestsPerPath) {
    const std::string path = "/kalvenor/miraty/olum/f3.zip";
    // Other tests may have asked the shared servers before, so only the increase is checked: one
    // GET and one HEAD make 2.
    const int before = servers_->requestCount(path);
    auto client = trustingClient(*servers_);
    client->Get(path);
    client->Head(path);
    EXPECT_EQ(servers_->requestCount(path), before + 2);
}

TEST(Deployment, WrittenDataLoadsAsTheServersDeployment) {
    TestServers servers;
    const std::string install = makeTemporaryDir("miraty-install");
    servers.writeDeployment(install);
    const catalogue::Deployment expected = servers.deployment();
    const catalogue::Deployment loaded = catalogue::Deployment::load(install);
    EXPECT_EQ(loaded.downloadServer, expected.downloadServer);
    EXPECT_EQ(loaded.contentServer, expected.contentServer);
    EXPECT_EQ(loaded.reportServer, expected.reportServer);
    EXPECT_EQ(loaded.movieExtension, ".mmv");
    // Compares contents, because the loaded certificate may lie at another path than the servers'
    // own.
    EXPECT_EQ(fileBytes(loaded.caCertificate), fileBytes(servers.caCertificate()));
    EXPECT_EQ(loaded.digests, expected.digests);
    // Without this, two empty digest tables would pass as equal.
    EXPECT_FALSE(loaded.digests.empty());
    std::filesystem::remove_all(install);
}

// Written into a folder of its own (several servers on one read-only build), the data loads
// from there, the certificate by its absolute path, and the install directory stays as it is.
TEST(Deployment, WrittenIntoAFolderOfItsOwnLoadsFromThereAndLeavesTheInstallDirectory) {
    TestServers servers;
    const std::string install = makeTemporaryDir("miraty-install");
    const std::string outside = makeTemporaryDir("miraty-deploy");
    // Lies two levels below the temporary folder, so the writer has to create the missing parent
    // as well.
    const std::string folder = outside + "/one/deploy";
    const catalogue::Deployment expected = servers.deployment();
    const devserver::DeploymentValues values{expected.downloadServer, expected.contentServer,
                                             expected.reportServer, ".mmv",
                                             servers.caCertificate()};
    std::string error;
    ASSERT_TRUE(devserver::writeDeploymentFolder(folder, values, expected.digests, &error))
        << error;
    // Checked before anything is loaded, so it speaks for the writing step alone.
    EXPECT_TRUE(std::filesystem::is_empty(install));
    const catalogue::Deployment loaded = catalogue::Deployment::load(install, folder);
    EXPECT_EQ(loaded.downloadServer, expected.downloadServer);
    EXPECT_EQ(loaded.reportServer, expected.reportServer);
    // The path must point at the copy inside the folder, not at the certificate file the values
    // named.
    EXPECT_EQ(loaded.caCertificate, folder + "/devserver-ca.pem");
    EXPECT_EQ(fileBytes(loaded.caCertificate), fileBytes(servers.caCertificate()));
    EXPECT_EQ(loaded.digests, expected.digests);
    // Loading without the folder finds nothing in the empty install directory, so the deployment
    // has no network. The data above can therefore only have come from the folder.
    EXPECT_FALSE(catalogue::Deployment::load(install).hasNetwork());
    std::filesystem::remove_all(install);
    std::filesystem::remove_all(outside);
}

}  // namespace
}  // namespace miraty::test
