#pragma once
// The local development server: download and content server on one HTTPS listener, report
// server on plain HTTP, both on 127.0.0.1. See routes.h for what each serves.
//
//   DevServer server({.contentDir = ..., .stateDir = ..., .httpsPort = 0, .httpPort = 0});
//   if (!server.start(&error)) ...;
//   server.faults().update("/kalvenor/miraty/olum/f2.zip", [](PathFaults& f) { f.cut = true; });
//
// The state folder keeps the certificate authority (certificates.h) and the reports database
// "reports.sqlite", so both survive restarts.
#include <memory>
#include <string>
#include <vector>

#include "certificates.h"
#include "faults.h"
#include "listener.h"
#include "report_store.h"
#include "routes.h"

namespace miraty::devserver {

struct DevServerOptions {
    std::string contentDir;  // laid out like the served paths: kalvenor/miraty/olum/f2.zip
    std::string stateDir;
    std::string host = "127.0.0.1";
    int httpsPort = 8443;  // 0: any free port
    int httpPort = 8080;
    bool openHttps = true;  // false: chooses the port but leaves it closed
    bool openHttp = true;
    // Seconds a connection waits for its next request; 0 (the default) closes it after each
    // answer, so closing a listener never waits for idle clients.
    int keepAliveSeconds = 0;
    // The names of a server certificate made new.
    ServerNames certificateNames;
};

class DevServer {
  public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Certificates, reports database and both listeners; false with a reason in *error.
    bool start(std::string* error);
    void stop();

    // Close or reopen a listener on its port while the server runs.
    bool setHttpsOpen(bool open, std::string* error = nullptr);
    bool setHttpOpen(bool open, std::string* error = nullptr);

    int httpsPort() const { return https_->port(); }
    int httpPort() const { return http_->port(); }
    std::string downloadServer() const;  // "https://127.0.0.1:8443"
    std::string reportServer() const;    // "http://127.0.0.1:8080"
    const CertificateFiles& certificates() const { return certificates_; }
    const DevServerOptions& options() const { return options_; }

    FaultTable& faults() { return faults_; }
    int requestCount(const std::string& path) const { return counter_.count(path); }
    // Of those, the ones that asked for part of the body (Range).
    int rangedRequestCount(const std::string& path) const { return counter_.rangedCount(path); }
    std::vector<StoredReport> reports() const;

  private:
    std::unique_ptr<httplib::Server> makeHttps();
    std::unique_ptr<httplib::Server> makeHttp();
    // A free port that is closed right away: a listener that starts closed still has one.
    bool reservePort(Listener& listener, bool openIt, int port, std::string* error);

    DevServerOptions options_;
    CertificateFiles certificates_;
    FaultTable faults_;
    RequestCounter counter_;
    ServedState state_;
    std::unique_ptr<ReportStore> store_;
    std::unique_ptr<Listener> https_;
    std::unique_ptr<Listener> http_;
};

}  // namespace miraty::devserver
