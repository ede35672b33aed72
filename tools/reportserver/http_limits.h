#pragma once
// What one client may cost the report service's HTTP layer.
#include <cstddef>

namespace miraty::reportserver {

struct HttpLimits {
    // A whole request (headers and body) arrives within this many seconds of its connection
    // opening or of the answer before it, or the connection is closed. Not reset by each byte.
    int requestSeconds = 10;
    // An answer that the client stops reading is given up after this many seconds of silence.
    int idleSeconds = 10;
    int connections = 1024;          // open connections in all (both listeners together)
    int connectionsPerAddress = 32;  // open connections from one client address
    std::size_t maxBody = 8 * 1024;  // bytes of a request body (a report card is about 200)
    int maxHeaders = 64;             // header lines of one request
    std::size_t maxHeaderLine = 4 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;  // all header lines of one request together
};

}  // namespace miraty::reportserver
