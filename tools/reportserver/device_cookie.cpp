/*
 * Makes and checks the signed values that mark a browser as known to an account. newDeviceCookie
 * signs a fresh nonce; deviceCookieNonce computes the signature again from account, nonce and key,
 * and returns the nonce only on a match. No cookie is stored here, so both calls need the same key
 * from deviceCookieKey.
 */
#include "device_cookie.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "teacher_access.h"

namespace miraty::reportserver {
namespace {

std::string signature(const std::string& account, const std::string& nonce,
                      const std::string& key) {
    const std::string text = account + "." + nonce;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &size);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace

std::string deviceCookieName(const std::string& account) {
    return "miraty_device_" + account;
}

std::string deviceCookieKey(const ServiceConfig& config, const std::string& account) {
    std::string material;
    // An account may have several entries; their hashes go in by configuration order, so adding,
    // removing or reordering one changes the key.
    for (const TeacherSecret& s : config.teacherPasswords)
        if (s.account == account)
            material += s.hash + "\n";
    return material.empty() ? "" : tokenHash("miraty device cookie\n" + account + "\n" + material);
}

std::string newDeviceCookie(const std::string& account, const std::string& key) {
    const std::string nonce = newSessionToken();
    return nonce + "." + signature(account, nonce, key);
}

std::optional<std::string> deviceCookieNonce(const std::string& value, const std::string& account,
                                             const std::string& key) {
    // A SHA-256 signature is 64 hex digits, and the nonce must be as long, so a valid value has
    // 129 characters.
    const std::size_t dot = value.find('.');
    if (key.empty() || dot != 64 || value.size() != 64 + 1 + 64)
        return std::nullopt;
    const std::string nonce = value.substr(0, dot);
    if (!sameDigest(value.substr(dot + 1), signature(account, nonce, key)))
        return std::nullopt;
    return nonce;
}

}  // namespace miraty::reportserver
