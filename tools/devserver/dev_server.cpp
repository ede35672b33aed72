/*
 * Runs an HTTPS listener for content and a plain HTTP listener for reports over one shared set of
 * faults and request counts. start() has to come first: it obtains the certificates and the report
 * store that the two factories use. A listener calls its factory at each opening, so routes are
 * registered anew while faults, counts and reports carry on.
 */
#include "dev_server.h"

#include <filesystem>

namespace miraty::devserver {

DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)), state_{options_.contentDir, faults_, counter_} {
    // Both listeners share one fault table, so while either closes, held and delayed answers of
    // both end.
    auto closing = [this](bool on) { faults_.setClosing(on); };
    https_ = std::make_unique<Listener>(
        options_.host, [this] { return makeHttps(); }, closing, options_.keepAliveSeconds);
    http_ = std::make_unique<Listener>(
        options_.host, [this] { return makeHttp(); }, closing, options_.keepAliveSeconds);
}

DevServer::~DevServer() {
    stop();
}

bool DevServer::start(std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(options_.stateDir, ec);
    auto files = ensureCertificates(options_.stateDir, error, options_.certificateNames);
    if (!files)
        return false;
    certificates_ = *files;
    store_ = std::make_unique<ReportStore>(options_.stateDir + "/reports.sqlite");
    if (!store_->ok()) {
        if (error)
            *error = "cannot open the reports database in " + options_.stateDir;
        return false;
    }
    return reservePort(*https_, options_.openHttps, options_.httpsPort, error) &&
           reservePort(*http_, options_.openHttp, options_.httpPort, error);
}

bool DevServer::reservePort(Listener& listener, bool openIt, int port, std::string* error) {
    // Opened even if it is to start closed: with port 0 the number is chosen here, and the closed
    // listener keeps it for setHttpsOpen or setHttpOpen.
    if (!listener.open(port, error))
        return false;
    if (!openIt)
        listener.close();
    return true;
}

void DevServer::stop() {
    // This lasts: the table never clears its stopping flag, so after stop() holds and delays no
    // longer wait, even on a reopened listener.
    faults_.shutdown();
    if (https_)
        https_->close();
    if (http_)
        http_->close();
}

bool DevServer::setHttpsOpen(bool open, std::string* error) {
    if (!open) {
        https_->close();
        return true;
    }
    return https_->reopen(error);
}

bool DevServer::setHttpOpen(bool open, std::string* error) {
    if (!open) {
        http_->close();
        return true;
    }
    return http_->reopen(error);
}

std::string DevServer::downloadServer() const {
    return "https://" + options_.host + ":" + std::to_string(httpsPort());
}

std::string DevServer::reportServer() const {
    return "http://" + options_.host + ":" + std::to_string(httpPort());
}

std::vector<StoredReport> DevServer::reports() const {
    // Before start() has created the store there are no reports to list.
    return store_ ? store_->all() : std::vector<StoredReport>{};
}

std::unique_ptr<httplib::Server> DevServer::makeHttps() {
    auto server = std::make_unique<httplib::SSLServer>(certificates_.serverCertificate.c_str(),
                                                       certificates_.serverKey.c_str());
    addContentRoutes(*server, state_);
    return server;
}

std::unique_ptr<httplib::Server> DevServer::makeHttp() {
    auto server = std::make_unique<httplib::Server>();
    addReportRoutes(*server, state_, *store_);
    return server;
}

}  // namespace miraty::devserver
