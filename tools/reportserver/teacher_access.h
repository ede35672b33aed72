#pragma once
// Teachers' secrets and sessions. A secret (a password, or a long random token for scripts) is
// kept in the service's configuration only as a salted PBKDF2-SHA256 hash:
//   pbkdf2-sha256$ITERATIONS$SALT_HEX$HASH_HEX
// Checking a secret recomputes the hash and compares in constant time. A session is a random
// token in the teacher's cookie; the database keeps only its SHA-256. A script's token is
// random too and the configuration keeps its SHA-256: checking one takes microseconds.
#include <string>

namespace miraty::reportserver {

constexpr int kDefaultIterations = 600000;

// A new salted hash of secret, in the form above.
std::string hashSecret(const std::string& secret, int iterations = kDefaultIterations);
// True when stored has the form above.
bool isSecretHash(const std::string& stored);
// True when secret hashes to stored.
bool verifySecret(const std::string& secret, const std::string& stored);

// 32 random bytes as hex (sessions and scripts' tokens).
std::string newSessionToken();
// Whether two digests in hex are the same, in time that does not depend on where they differ.
bool sameDigest(const std::string& a, const std::string& b);
// Lower-case hex SHA-256 of a token.
std::string tokenHash(const std::string& token);

}  // namespace miraty::reportserver
