#pragma once
// Clients that talk to the loopback servers as the app does: TLS verified against the
// servers' own certificate authority, plain HTTP for the report server.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "devserver/http.h"
#include "support/test_servers.h"

namespace miraty::test {

inline std::unique_ptr<httplib::SSLClient> trustingClient(const TestServers& servers,
                                                          const std::string& host = "127.0.0.1") {
    auto client = std::make_unique<httplib::SSLClient>(host, servers.httpsPort());
    client->set_ca_cert_path(servers.caCertificate().c_str());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
}

inline std::unique_ptr<httplib::Client> reportClient(const TestServers& servers) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", servers.httpPort());
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
}

// Waits in real time (bounded) for a condition the servers' threads bring about.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline bool writeTestFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace miraty::test
