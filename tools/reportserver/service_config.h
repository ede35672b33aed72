#pragma once
// The report service's configuration file (--config FILE), lines of "key = value"; blank
// lines and lines starting with "#" are skipped:
//
//   teacher_password = pbkdf2-sha256$600000$...$...   (one line per teacher or token; made by
//                                                      miraty-report-server --hash-password)
//   https_listen = 0.0.0.0:8443                        (with both TLS files: the teachers'
//   tls_certificate = /etc/miraty/report.crt            pages are served only there, over
//   tls_key = /etc/miraty/report.key                    https)
//   session_hours = 12
#include <optional>
#include <string>
#include <vector>

namespace miraty::reportserver {

struct ListenAddress {
    std::string host;
    int port = 0;
};

struct ServiceConfig {
    std::vector<std::string> teacherSecretHashes;
    std::optional<ListenAddress> httpsListen;
    std::string tlsCertificate, tlsKey;
    int sessionHours = 12;

    bool https() const { return httpsListen.has_value(); }
};

// "HOST:PORT" or "[IPV6]:PORT" (port 0: any free port).
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// Reads and checks the file; nullopt with a reason in *error. Secrets in the clear are refused.
std::optional<ServiceConfig> readServiceConfig(const std::string& path, std::string* error);

}  // namespace miraty::reportserver
