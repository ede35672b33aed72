#pragma once
// How many bytes a TCP connection has received so far, as the kernel counts them: the measure
// by which the connection limits tell an idle kept-alive connection (nothing since its last
// answer) from a request under way, and a slow request from a quick one.
#include <cstdint>
#include <optional>

namespace miraty::reportserver {

// The bytes received on the TCP socket fd since it opened, or nullopt when the kernel does
// not say (not a TCP socket, or a kernel without the count).
std::optional<std::uint64_t> bytesReceived(int fd);

}  // namespace miraty::reportserver
