/*
 * Turns bytes into SHA-256 hex through OpenSSL's EVP calls, in one call for data in memory or
 * piece by piece through Sha256. Files take the second way, so a large movie or archive is hashed
 * without being held in memory. An OpenSSL failure comes out as an empty string, which the file
 * function turns into nullopt.
 */
#include "platform/digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace miraty::platform {
namespace {

// The high half of a byte comes first, so 0xa7 gives "a7".
std::string hexOf(const unsigned char* digest, unsigned int length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace

std::string sha256Hex(const Bytes& bytes) {
    return sha256Hex(bytes.data(), bytes.size());
}

std::string sha256Hex(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Empty input is no failure: zero bytes still give 64 characters.
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return hexOf(digest, length);
}

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() = default;

void Sha256::add(const void* data, std::size_t size) {
    // After one failed piece ok stays false, so hex() cannot return the digest of incomplete data.
    if (state_->ok && size > 0)
        state_->ok = EVP_DigestUpdate(state_->ctx.get(), data, size) == 1;
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = state_->ok && EVP_DigestFinal_ex(state_->ctx.get(), digest, &length) == 1;
    // A finished context takes no more data, so a second hex() returns an empty string.
    state_->ok = false;
    return ok ? hexOf(digest, length) : std::string();
}

std::optional<std::string> sha256FileHex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256 digest;
    char buffer[64 * 1024];
    // The last read usually comes up short and fails, yet gcount() holds its bytes: 100 KiB
    // arrives as 65536 and then 36864.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        digest.add(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    std::string hex = digest.hex();
    if (hex.empty())
        return std::nullopt;
    return hex;
}

}  // namespace miraty::platform
