#pragma once
// The development server's own certificate authority and its server certificate (for
// 127.0.0.1 and localhost unless told other names), kept as PEM files in a state folder:
//   devserver-ca.pem, devserver-ca.key   the authority (self-signed, CA:TRUE)
//   server.pem, server.key               the server certificate, signed by the authority
// Keys are P-256 EC keys. Existing files are reused, so a trusted authority stays valid
// across runs; a missing or unreadable file makes a new set.
#include <optional>
#include <string>

namespace miraty::devserver {

struct CertificateFiles {
    std::string caCertificate;
    std::string serverCertificate;
    std::string serverKey;
};

// The names the server certificate is for: its subject alternative names and common name.
struct ServerNames {
    std::string alternative = "IP:127.0.0.1,DNS:localhost";
    std::string common = "127.0.0.1";
};

// Returns the file paths, or nullopt with a reason in *error. names are used when a new set is
// made.
std::optional<CertificateFiles> ensureCertificates(const std::string& stateDir, std::string* error,
                                                   const ServerNames& names = {});

}  // namespace miraty::devserver
