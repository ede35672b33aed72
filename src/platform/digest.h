#pragma once
// SHA-256 (OpenSSL) over bytes held in memory, as lower-case hex.
#include <string>

#include "platform/files.h"

namespace miraty::platform {

std::string sha256Hex(const Bytes& bytes);
std::string sha256Hex(const void* data, std::size_t size);

}  // namespace miraty::platform
