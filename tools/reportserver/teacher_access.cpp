/*
 * Hashes and checks teachers' secrets, and makes and digests random tokens. hashSecret() draws a
 * salt, runs derive() and writes the result as text; verifySecret() takes that text apart with
 * parse() and runs derive() again with the same salt and iterations. Tokens skip the slow
 * derivation: tokenHash() gives one SHA-256, which sameDigest() compares. No state is kept between
 * calls.
 */
#include "teacher_access.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>
#include <optional>
#include <vector>

namespace miraty::reportserver {
namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Bounds the time a single check can take, whatever number the stored text carries.
constexpr int kMaxIterations = 10000000;

using Bytes = std::vector<unsigned char>;

std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

std::optional<Bytes> unhex(const std::string& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both characters must be used up: "4g" stops after the 4 and is refused. Empty text
        // passes and gives no bytes, so parse() tests for an empty salt itself.
        if (ec != std::errc() || end != text.data() + i + 2)
            return std::nullopt;
        out.push_back(static_cast<unsigned char>(value));
    }
    return out;
}

struct Parsed {
    int iterations = 0;
    Bytes salt, hash;
};

std::optional<Parsed> parse(const std::string& stored) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = stored.find('$', start)) != std::string::npos; start = at + 1)
        parts.push_back(stored.substr(start, at - start));
    // The part after the last $ has no separator behind it, so the loop leaves it over.
    parts.push_back(stored.substr(start));
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    Parsed p;
    const auto [end, ec] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), p.iterations);
    auto salt = unhex(parts[2]);
    auto hash = unhex(parts[3]);
    // Comparing end refuses trailing characters, as in "600000x", and ec catches a number too
    // large for int.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size() || p.iterations < 1 ||
        p.iterations > kMaxIterations || !salt || salt->empty() || !hash ||
        hash->size() != kHashBytes)
        return std::nullopt;
    p.salt = std::move(*salt);
    p.hash = std::move(*hash);
    return p;
}

Bytes derive(const std::string& secret, const Bytes& salt, int iterations) {
    Bytes out(kHashBytes);
    PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                      static_cast<int>(salt.size()), iterations, EVP_sha256(),
                      static_cast<int>(out.size()), out.data());
    return out;
}

Bytes randomBytes(std::size_t n) {
    Bytes out(n);
    if (RAND_bytes(out.data(), static_cast<int>(n)) != 1)
        std::abort();  // no randomness: no secret or session can be made safely
    return out;
}

}  // namespace

std::string hashSecret(const std::string& secret, int iterations) {
    const Bytes salt = randomBytes(kSaltBytes);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + hex(salt) + "$" +
           hex(derive(secret, salt, iterations));
}

bool isSecretHash(const std::string& stored) {
    return parse(stored).has_value();
}

bool verifySecret(const std::string& secret, const std::string& stored) {
    const std::optional<Parsed> p = parse(stored);
    if (!p)
        return false;
    const Bytes computed = derive(secret, p->salt, p->iterations);
    // parse() lets through hashes of exactly kHashBytes, so the comparison stays within both
    // buffers.
    return CRYPTO_memcmp(computed.data(), p->hash.data(), kHashBytes) == 0;
}

std::string newSessionToken() {
    return hex(randomBytes(32));
}

bool sameDigest(const std::string& a, const std::string& b) {
    // The lengths come first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string tokenHash(const std::string& token) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    return hex(digest);
}

}  // namespace miraty::reportserver
