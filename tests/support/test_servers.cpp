#include "test_servers.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/zip_writer.h"
#include "devserver/deployment_files.h"
#include "devserver/dev_server.h"
#include "devserver/digests.h"
#include "devserver/static_files.h"

namespace miraty::test {
namespace fs = std::filesystem;

namespace {

std::string sampleDigestsFile() {
    return std::string(MIRATY_SHARE_DIR) + "/deploy/digests.txt";
}

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("TestServers: " + why);
}

}  // namespace

std::string makeTemporaryDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        fail("cannot make a temporary folder");
    return pattern;
}

std::string sampleContentDir() {
    return MIRATY_SAMPLE_CONTENT_DIR;
}

TestServers::TestServers() : TestServers(Options{}) {}

TestServers::TestServers(Options options) {
    // A client that drops a connection mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    stateDir_ = makeTemporaryDir("miraty-servers");
    devserver::DevServerOptions o;
    o.contentDir = options.contentDir.empty() ? sampleContentDir() : options.contentDir;
    o.stateDir = stateDir_;
    o.httpsPort = 0;
    o.httpPort = 0;
    o.openHttps = options.startHttps;
    o.openHttp = options.startHttp;
    o.keepAliveSeconds = options.keepAliveSeconds;
    if (!options.certificateNames.empty())
        o.certificateNames.alternative = options.certificateNames;
    if (!options.certificateCommonName.empty())
        o.certificateNames.common = options.certificateCommonName;
    server_ = std::make_unique<devserver::DevServer>(o);
    std::string error;
    if (!server_->start(&error))
        fail(error);
}

TestServers::~TestServers() {
    server_.reset();
    std::error_code ec;
    fs::remove_all(stateDir_, ec);
}

std::string TestServers::downloadServer() const {
    return server_->downloadServer();
}
std::string TestServers::contentServer() const {
    return server_->downloadServer();
}
std::string TestServers::reportServer() const {
    return server_->reportServer();
}
int TestServers::httpsPort() const {
    return server_->httpsPort();
}
int TestServers::httpPort() const {
    return server_->httpPort();
}
std::string TestServers::caCertificate() const {
    return server_->certificates().caCertificate;
}
std::string TestServers::contentDir() const {
    return server_->options().contentDir;
}

catalogue::Deployment TestServers::deployment() const {
    catalogue::Deployment d;
    d.downloadServer = downloadServer();
    d.contentServer = contentServer();
    d.reportServer = reportServer();
    d.movieExtension = catalogue::kDefaultMovieExtension;
    d.caCertificate = caCertificate();
    const bool sample = contentDir() == sampleContentDir();
    if (sample && fs::exists(sampleDigestsFile())) {
        auto digests = catalogue::parseDigests(
            devserver::readWholeFile(sampleDigestsFile()).value_or(std::string()));
        if (!digests)
            fail("malformed digests file " + sampleDigestsFile());
        d.digests = std::move(*digests);
    } else {
        std::string error;
        auto digests = devserver::contentDigests(contentDir(), &error);
        if (!digests)
            fail(error);
        d.digests = std::move(*digests);
    }
    return d;
}

void TestServers::writeDeployment(const std::string& installDir) const {
    writeDeployment(installDir, deployment());
}

void TestServers::writeDeployment(const std::string& installDir,
                                  const catalogue::Deployment& d) const {
    const devserver::DeploymentValues values{d.downloadServer, d.contentServer, d.reportServer,
                                             d.movieExtension, caCertificate()};
    std::string error;
    if (!devserver::writeDeploymentFiles(installDir, values, d.digests, &error))
        fail(error);
}

void TestServers::setUnreachable(bool unreachable) {
    std::string error;
    if (!server_->setHttpsOpen(!unreachable, &error))
        fail(error);
}

void TestServers::setReportUnreachable(bool unreachable) {
    std::string error;
    if (!server_->setHttpOpen(!unreachable, &error))
        fail(error);
}

void TestServers::failPath(const std::string& path, int status) {
    server_->faults().update(path, [status](devserver::PathFaults& f) { f.status = status; });
}

void TestServers::redirectPath(const std::string& path, const std::string& location, int status) {
    server_->faults().update(path, [&](devserver::PathFaults& f) {
        f.redirect = devserver::Redirect{status, location};
    });
}

void TestServers::cutPath(const std::string& path) {
    server_->faults().update(path, [](devserver::PathFaults& f) { f.cut = true; });
}

void TestServers::slowPath(const std::string& path, std::chrono::milliseconds before,
                           std::chrono::milliseconds between) {
    server_->faults().update(path, [&](devserver::PathFaults& f) {
        f.before = before;
        f.between = between;
    });
}

void TestServers::holdPath(const std::string& path) {
    server_->faults().update(path, [](devserver::PathFaults& f) { f.hold = true; });
}

void TestServers::releasePath(const std::string& path) {
    server_->faults().release(path);
}

void TestServers::corruptPath(const std::string& path) {
    server_->faults().update(path, [](devserver::PathFaults& f) { f.corrupt = true; });
}

void TestServers::servePath(const std::string& path, std::string bytes) {
    server_->faults().update(path, [&](devserver::PathFaults& f) {
        f.bytes = std::make_shared<const std::string>(std::move(bytes));
    });
}

void TestServers::unsizedPath(const std::string& path) {
    server_->faults().update(path, [](devserver::PathFaults& f) { f.unsized = true; });
}

void TestServers::pauseAfter(const std::string& path, std::size_t bytes) {
    server_->faults().update(path, [bytes](devserver::PathFaults& f) { f.pauseAfter = bytes; });
}

void TestServers::resumePath(const std::string& path) {
    server_->faults().update(path, [](devserver::PathFaults& f) { f.pauseAfter.reset(); });
}

int TestServers::pausedAnswers(const std::string& path) const {
    return server_->faults().pausedAnswers(path);
}

void TestServers::clearFaults() {
    server_->faults().clear();
}

int TestServers::requestCount(const std::string& path) const {
    return server_->requestCount(path);
}

int TestServers::rangedRequestCount(const std::string& path) const {
    return server_->rangedRequestCount(path);
}

std::vector<ReceivedReport> TestServers::reports() const {
    std::vector<ReceivedReport> out;
    for (const devserver::StoredReport& r : server_->reports())
        out.push_back({r.received, r.id1, r.kar1, r.grade1});
    return out;
}

// --- content folders ---

ContentFolder::ContentFolder() : path_(makeTemporaryDir("miraty-content")) {}

ContentFolder::~ContentFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ContentFolder::addFile(const std::string& requestPath, const std::string& bytes) {
    if (!devserver::writeFileAtomically(path_ + requestPath, bytes))
        fail("cannot write " + path_ + requestPath);
}

void ContentFolder::addPack(const std::string& requestPath,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    addFile(requestPath, zipArchive(entries));
}

void ContentFolder::copySample(const std::string& requestPath) {
    auto bytes = devserver::readWholeFile(sampleContentDir() + requestPath);
    if (!bytes)
        fail("no sample content at " + requestPath);
    addFile(requestPath, *bytes);
}

std::vector<std::string> reportValues(const std::string& kar1) {
    std::vector<std::string> out;
    std::stringstream in(kar1);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(part);
    return out;
}

// --- archives and digests ---

std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<tools::ZipInput> inputs;
    for (const auto& [name, bytes] : entries)
        inputs.push_back({name, bytes});
    std::string error;
    auto bytes = tools::zipBytes(inputs, &error);
    if (!bytes)
        fail(error);
    return *bytes;
}

std::string sha256Hex(const std::string& bytes) {
    return devserver::sha256Hex(bytes);
}

}  // namespace miraty::test
