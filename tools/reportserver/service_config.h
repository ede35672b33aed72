#pragma once
// The report service's configuration file (--config FILE), lines of "key = value"; blank
// lines and lines starting with "#" are skipped:
//
//   teacher_password = maryam pbkdf2-sha256$600000$...$...  (one line per teacher: the account
//                                                      name, then the password's hash; made by
//                                                      miraty-report-server --hash-password
//                                                      --teacher maryam. A line without a name
//                                                      belongs to the account "teacher")
//   teacher_token = backup 5d41402abc4b2a76b9719d911017c592...   (for scripts: the account and
//                                                      the SHA-256 of a random token; made by
//                                                      miraty-report-server --new-token)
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

// The account of a configuration line without a name.
inline constexpr const char* kDefaultAccount = "teacher";

// An account name: 1 to 32 ASCII letters and digits.
bool isAccountName(const std::string& text);

struct TeacherSecret {
    std::string account;
    std::string hash;  // PBKDF2 form for a password, SHA-256 hex for a token
};

struct ServiceConfig {
    std::vector<TeacherSecret> teacherPasswords;
    std::vector<TeacherSecret> teacherTokens;
    std::optional<ListenAddress> httpsListen;
    std::string tlsCertificate, tlsKey;
    int sessionHours = 12;

    bool https() const { return httpsListen.has_value(); }
    bool teachersClosed() const { return teacherPasswords.empty() && teacherTokens.empty(); }
};

// "HOST:PORT" or "[IPV6]:PORT" (port 0: any free port).
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// Reads and checks the file; nullopt with a reason in *error. Secrets in the clear are refused.
std::optional<ServiceConfig> readServiceConfig(const std::string& path, std::string* error);

}  // namespace miraty::reportserver
