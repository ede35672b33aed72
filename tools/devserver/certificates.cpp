#include "certificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace miraty::devserver {
namespace {

namespace fs = std::filesystem;

struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(FILE* p) const { std::fclose(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;
using File = std::unique_ptr<FILE, Deleter>;

constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;

Key makeKey() {
    return Key(EVP_EC_gen("P-256"));
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool setRandomSerial(X509* cert) {
    BIGNUM* bn = BN_new();
    bool ok = bn && BN_rand(bn, 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// A certificate for subjectKey named commonName; issuer == nullptr makes it self-signed.
Cert makeCertificate(EVP_PKEY* subjectKey, const char* commonName, const char* names, X509* issuer,
                     EVP_PKEY* issuerKey, bool authority) {
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !setRandomSerial(cert.get()))
        return nullptr;
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Miraty development"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), signer, NID_key_usage,
                          "critical,digitalSignature,keyEncipherment") &&
             addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), signer, NID_subject_alt_name, names);
    }
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

bool writeKey(const fs::path& path, EVP_PKEY* key) {
    // Created owner-only from the start: the key is never readable by others, not even briefly.
    std::error_code ec;
    fs::remove(path, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    File f(::fdopen(fd, "wb"));
    if (!f) {
        ::close(fd);
        return false;
    }
    const bool ok = PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f.release()) == 0 && ok;
}

bool writeCert(const fs::path& path, X509* cert) {
    File f(std::fopen(path.c_str(), "wb"));
    return f && PEM_write_X509(f.get(), cert) == 1;
}

Cert readCert(const fs::path& path) {
    File f(std::fopen(path.c_str(), "rb"));
    return Cert(f ? PEM_read_X509(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key readKey(const fs::path& path) {
    File f(std::fopen(path.c_str(), "rb"));
    return Key(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool usable(const CertificateFiles& files, const fs::path& caKey) {
    Cert ca = readCert(files.caCertificate);
    Cert server = readCert(files.serverCertificate);
    Key key = readKey(files.serverKey);
    Key authorityKey = readKey(caKey);
    return ca && server && key && authorityKey &&
           X509_verify(server.get(), X509_get0_pubkey(ca.get())) == 1 &&
           X509_check_private_key(server.get(), key.get()) == 1;
}

}  // namespace

std::optional<CertificateFiles> ensureCertificates(const std::string& stateDir, std::string* error,
                                                   const ServerNames& names) {
    const fs::path dir(stateDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    CertificateFiles files{(dir / "devserver-ca.pem").string(), (dir / "server.pem").string(),
                           (dir / "server.key").string()};
    const fs::path caKeyPath = dir / "devserver-ca.key";
    if (usable(files, caKeyPath))
        return files;

    Key caKey = makeKey();
    Key serverKey = makeKey();
    if (!caKey || !serverKey) {
        if (error)
            *error = "cannot make EC keys";
        return std::nullopt;
    }
    Cert ca =
        makeCertificate(caKey.get(), "Miraty development CA", nullptr, nullptr, caKey.get(), true);
    Cert server = ca ? makeCertificate(serverKey.get(), names.common.c_str(),
                                       names.alternative.c_str(), ca.get(), caKey.get(), false)
                     : nullptr;
    if (!ca || !server) {
        if (error)
            *error = "cannot sign the certificates";
        return std::nullopt;
    }
    if (!writeKey(caKeyPath, caKey.get()) || !writeCert(files.caCertificate, ca.get()) ||
        !writeKey(files.serverKey, serverKey.get()) ||
        !writeCert(files.serverCertificate, server.get())) {
        if (error)
            *error = "cannot write the certificates into " + stateDir;
        return std::nullopt;
    }
    return files;
}

}  // namespace miraty::devserver
