#pragma once
// SHA-256 (OpenSSL) over bytes held in memory or read from a file, as lower-case hex.
#include <optional>
#include <string>

#include "platform/files.h"

namespace miraty::platform {

std::string sha256Hex(const Bytes& bytes);
std::string sha256Hex(const void* data, std::size_t size);
// The digest of a file's bytes, read piece by piece; nullopt when it cannot be read.
std::optional<std::string> sha256FileHex(const std::string& path);

}  // namespace miraty::platform
