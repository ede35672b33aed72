#pragma once
// SHA-256 (OpenSSL) over bytes held in memory, read from a file or arriving piece by piece,
// as lower-case hex.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace miraty::platform {

std::string sha256Hex(const Bytes& bytes);
std::string sha256Hex(const void* data, std::size_t size);
// The digest of a file's bytes, read piece by piece; nullopt when it cannot be read.
std::optional<std::string> sha256FileHex(const std::string& path);

// A digest taken as the bytes come: add() the pieces in order, then hex() once.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const void* data, std::size_t size);
    // The digest of everything added; empty when the digest failed. Ends the digest.
    std::string hex();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace miraty::platform
