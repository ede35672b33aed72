#pragma once
// A listening TCP socket bound the strict way: SO_REUSEADDR (a restarted server gets its port
// back at once) but never SO_REUSEPORT, so a second server on a port already in use fails to
// start instead of silently sharing the port's connections with the first.
//
//   const int fd = bindListeningSocket("0.0.0.0", 8080, 1024, &error);  // -1 and a reason
#include <string>

namespace miraty::tools {

// A bound, listening socket (close-on-exec) on host:port (port 0: any free port); -1 with a
// reason naming the address and port when it cannot be had.
int bindListeningSocket(const std::string& host, int port, int backlog, std::string* error);

// The port a bound socket has; 0 when it cannot be told.
int boundPort(int fd);

// Why host:port cannot be listened on ("port 8443 on 127.0.0.1 is already in use"), found by
// trying; "" when it can be.
std::string listenProblem(const std::string& host, int port);

}  // namespace miraty::tools
