#pragma once
// Deployment data that points the app at a development server, written into its install
// directory's deploy/ or into a folder of its own (which the app is given as
// $MIRATY_DEPLOY_DIR):
//   miraty.conf        download_server, content_server, report_server, movie_extension,
//                      ca_certificate (deploy/devserver-ca.pem, or the absolute path beside it)
//   devserver-ca.pem   copy of the server's certificate authority
//   digests.txt        expected digests (digests.h), when given
// Each file is written whole under a temporary name and then renamed into place.
#include <optional>
#include <string>

#include "common/files.h"
#include "digests.h"

namespace miraty::devserver {

inline constexpr const char* kCaFileName = "devserver-ca.pem";

struct DeploymentValues {
    std::string downloadServer;  // "https://127.0.0.1:8443"
    std::string contentServer;
    std::string reportServer;  // "http://127.0.0.1:8080"
    std::string movieExtension;
    std::string caCertificateFile;  // PEM to copy next to miraty.conf
};

// caReference: the CA certificate as miraty.conf names it (relative to the install directory, or
// absolute).
std::string confText(const DeploymentValues& values, const std::string& caReference);

// Into the folder deployDir, which miraty.conf names the CA certificate in by its absolute path.
bool writeDeploymentFolder(const std::string& deployDir, const DeploymentValues& values,
                           const std::optional<Digests>& digests, std::string* error);
// Into <installDir>/deploy, the CA certificate named as deploy/devserver-ca.pem.
bool writeDeploymentFiles(const std::string& installDir, const DeploymentValues& values,
                          const std::optional<Digests>& digests, std::string* error);

// writeFileAtomically(path, bytes): the whole file under a temporary name, then renamed.
using tools::writeFileAtomically;

}  // namespace miraty::devserver
