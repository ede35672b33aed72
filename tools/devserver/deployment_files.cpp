/*
 * Fills a deploy folder with a copy of the CA certificate, miraty.conf and, when given, the
 * digests. Both public writers go through writeInto and differ only in the folder and in how
 * miraty.conf names the certificate. The first failure ends the work and is reported through error
 * unless that is null.
 */
#include "deployment_files.h"

#include <filesystem>

#include "static_files.h"

namespace miraty::devserver {
namespace fs = std::filesystem;

std::string confText(const DeploymentValues& v, const std::string& caReference) {
    return "download_server = " + v.downloadServer + "\ncontent_server = " + v.contentServer +
           "\nreport_server = " + v.reportServer + "\nmovie_extension = " + v.movieExtension +
           "\nca_certificate = " + caReference + "\n";
}

namespace {

bool writeInto(const fs::path& deploy, const std::string& caReference,
               const DeploymentValues& values, const std::optional<Digests>& digests,
               std::string* error) {
    // Read before anything is written, so an unreadable certificate leaves the folder untouched.
    const auto ca = readWholeFile(values.caCertificateFile);
    if (!ca) {
        if (error)
            *error = "cannot read " + values.caCertificateFile;
        return false;
    }
    // The certificate goes first: if its copy fails, miraty.conf is not written.
    bool ok = writeFileAtomically((deploy / kCaFileName).string(), *ca) &&
              writeFileAtomically((deploy / "miraty.conf").string(), confText(values, caReference));
    if (ok && digests)
        ok = writeFileAtomically((deploy / "digests.txt").string(), digestsText(*digests));
    if (!ok && error)
        *error = "cannot write into " + deploy.string();
    return ok;
}

}  // namespace

bool writeDeploymentFolder(const std::string& deployDir, const DeploymentValues& values,
                           const std::optional<Digests>& digests, std::string* error) {
    // Made absolute because this path ends up in miraty.conf: from /work, "out/../dep" names the
    // certificate /work/dep/devserver-ca.pem.
    const fs::path deploy = fs::absolute(deployDir).lexically_normal();
    return writeInto(deploy, (deploy / kCaFileName).string(), values, digests, error);
}

bool writeDeploymentFiles(const std::string& installDir, const DeploymentValues& values,
                          const std::optional<Digests>& digests, std::string* error) {
    return writeInto(fs::path(installDir) / "deploy", std::string("deploy/") + kCaFileName, values,
                     digests, error);
}

}  // namespace miraty::devserver
