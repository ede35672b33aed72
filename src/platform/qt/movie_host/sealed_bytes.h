#pragma once
// A movie file passed to its host as memory that can no longer change: an anonymous memory file
// holding the bytes, sealed against writes and size changes, whose descriptor goes over the
// socket. The host reads only what it can trust: a sealed file of at most the size it allows.
#include <cstddef>
#include <optional>

#include "platform/files.h"

namespace miraty::platform::qt {

// The bytes in a new sealed memory file; its descriptor (the caller closes it), -1 on failure.
int sealedCopy(const Bytes& bytes);

// The bytes of a sealed memory file of at most maxBytes; takes the descriptor (closed either
// way); nullopt when it is no such file.
std::optional<Bytes> readSealed(int fd, std::size_t maxBytes);

}  // namespace miraty::platform::qt
