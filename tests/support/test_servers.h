#pragma once
// Real servers on loopback for tests: the download and content server (one HTTPS listener) and
// the report server (plain HTTP), each on a free port of 127.0.0.1, running on their own threads
// inside the test process. The servers make their own certificate authority in a temporary
// state folder; point the app at caCertificate() to trust them.
//
//   miraty::test::TestServers servers;                  // serves the sample content
//   servers.failPath("/kalvenor/miraty/olum/f2.zip", 500);
//   servers.writeDeployment(installDir);                // deploy/miraty.conf + CA + digests
//
// Fault switches act on the next request and may be changed while the servers run; paths are
// request paths ("/kalvenor/miraty/olum/f2.zip", "/", "/sendkarnameh.php"). The destructor
// releases held answers and stops both servers.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/deployment.h"

namespace miraty::devserver {
class DevServer;
}

namespace miraty::test {

// One report as the report server stored it.
struct ReceivedReport {
    std::string time;  // "2024-05-01 10:20:30" (UTC)
    std::string id1, kar1, grade1;
};

// The report values of a kar1 field, in their order ("0,4,2" gives "0", "4", "2").
std::vector<std::string> reportValues(const std::string& kar1);

class TestServers {
  public:
    struct Options {
        // Folder laid out like the server paths ("kalvenor/miraty/olum/f2.zip"); empty: the
        // sample content built by the miraty_sample_content target.
        std::string contentDir;
        bool startHttps = true;  // false: the HTTPS port is reserved but closed (unreachable)
        bool startHttp = true;
        // The server certificate's subject alternative names ("DNS:elsewhere.invalid") and
        // common name; empty: 127.0.0.1 and localhost, and 127.0.0.1.
        std::string certificateNames;
        std::string certificateCommonName;
        // Seconds a connection waits for its next request; 0: closed after each answer.
        int keepAliveSeconds = 0;
    };

    TestServers();
    explicit TestServers(Options options);
    ~TestServers();
    TestServers(const TestServers&) = delete;
    TestServers& operator=(const TestServers&) = delete;

    // Base addresses without a trailing slash.
    std::string downloadServer() const;  // "https://127.0.0.1:PORT"
    std::string contentServer() const;   // same listener as the download server
    std::string reportServer() const;    // "http://127.0.0.1:PORT"
    int httpsPort() const;
    int httpPort() const;
    std::string caCertificate() const;  // PEM file of the servers' certificate authority
    std::string contentDir() const;

    // Deployment data pointing at these servers, with the digests of the content folder's
    // packs and movies (keys as in deploy/digests.txt).
    catalogue::Deployment deployment() const;
    // Writes <installDir>/deploy/miraty.conf, deploy/devserver-ca.pem and deploy/digests.txt
    // (the sample digests when the sample content is served, else computed from contentDir).
    void writeDeployment(const std::string& installDir) const;
    // The same with these values (a deployment() changed by the test).
    void writeDeployment(const std::string& installDir, const catalogue::Deployment& d) const;

    // --- fault switches ---
    // Closes (true) or reopens (false) the HTTPS listener on the same port: connections are
    // refused, so probes report "not reachable". Closing either listener returns at once and
    // ends the held and slowed answers of both (a held one answers 503, a slowed one stops
    // sending); the switches stay set for later requests. Every answer ends its connection.
    void setUnreachable(bool unreachable);
    void setReportUnreachable(bool unreachable);
    // Answers every request for path with this status and a short body.
    void failPath(const std::string& path, int status);
    // Answers every request for path with this redirect status and Location (an address or a
    // path, sent as given).
    void redirectPath(const std::string& path, const std::string& location, int status = 302);
    // Announces the full Content-Length but sends only the first half of the body, then closes.
    void cutPath(const std::string& path);
    // Waits `before` ahead of the headers, then sends the body in small pieces with `between`
    // after each piece.
    void slowPath(const std::string& path, std::chrono::milliseconds before,
                  std::chrono::milliseconds between = std::chrono::milliseconds(0));
    // Holds the answer for path (after nothing was sent) until releasePath or the destructor.
    void holdPath(const std::string& path);
    void releasePath(const std::string& path);
    // Serves the file's bytes with some of them changed (same length), so the digest mismatches.
    void corruptPath(const std::string& path);
    // Serves these bytes for path instead of the content folder's file (any archive).
    void servePath(const std::string& path, std::string bytes);
    // Sends the body without a Content-Length, in chunks.
    void unsizedPath(const std::string& path);
    // Sends the first `bytes` of the body, then waits until resumePath (or clearFaults, or
    // the destructor); pausedAnswers tells how many answers of path wait there now.
    void pauseAfter(const std::string& path, std::size_t bytes);
    void resumePath(const std::string& path);
    int pausedAnswers(const std::string& path) const;
    // Removes every fault switch (the listeners stay as they are).
    void clearFaults();

    // --- what the servers saw ---
    // Requests received for path so far (GET, HEAD and POST; counted before faults apply).
    int requestCount(const std::string& path) const;
    // Of those, the ones that asked for the rest of the body (a Range header).
    int rangedRequestCount(const std::string& path) const;
    // Reports stored by the report server, oldest first. A report is stored before the server
    // answers its post, so it is here as soon as the app has seen the answer.
    std::vector<ReceivedReport> reports() const;

  private:
    std::string stateDir_;
    std::unique_ptr<devserver::DevServer> server_;
};

// A temporary folder laid out like the served paths, removed with the object:
//   ContentFolder folder;
//   folder.addPack("/kalvenor/miraty/olum/f2.zip", {{"f2/", ""}, {"f2/o_f2_a1.mmv", "movie"}});
//   folder.addPack("/kalvenor/miraty/olum/f3.zip", {{"../../escape.mmv", "x"}});  // climbs out
//   TestServers::Options options;
//   options.contentDir = folder.path();
//   TestServers servers(options);
class ContentFolder {
  public:
    ContentFolder();
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file at a request path ("/panel/storage/pictures/banners/default.jpg").
    void addFile(const std::string& requestPath, const std::string& bytes);
    // Writes zipArchive(entries) at a request path.
    void addPack(const std::string& requestPath,
                 const std::vector<std::pair<std::string, std::string>>& entries);
    // Copies the sample content's pack (or banner) of this request path.
    void copySample(const std::string& requestPath);

  private:
    std::string path_;
};

// A ZIP archive in memory with these (name, bytes) entries in this order; a name ending in "/"
// becomes a directory entry. Entry names are stored as given ("../x" included).
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& entries);

// Lower-case hex SHA-256 of bytes.
std::string sha256Hex(const std::string& bytes);

// The folder the miraty_sample_content target fills.
std::string sampleContentDir();
// A new empty folder below the system's temporary folder; the caller removes it.
std::string makeTemporaryDir(const std::string& prefix);

}  // namespace miraty::test
