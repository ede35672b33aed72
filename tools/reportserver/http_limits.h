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
    // Open connections in all (both listeners together); at the limit idle and the slowest
    // connections are closed to make room.
    int connections = 16384;
    // Requests under way from one client address (idle kept-alive connections do not count):
    // a class of 60 behind one address posting at once fits.
    int connectionsPerAddress = 128;
    std::size_t maxBody = 8 * 1024;  // bytes of a request body (a report card is about 200)
    int maxHeaders = 64;             // header lines of one request
    std::size_t maxHeaderLine = 4 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;  // all header lines of one request together
};

// Connections the event threads may hold beyond limits.connections: those shut down to make
// room that the event thread has not closed yet.
inline int closingAllowance(const HttpLimits& limits) {
    return limits.connections / 8 + 64;
}
inline int mhdConnectionLimit(const HttpLimits& limits) {
    return limits.connections + closingAllowance(limits);
}
// limits with connections lowered, if need be, so that every connection, those being closed
// and the service's own files fit in openFiles descriptors.
HttpLimits fitToDescriptors(HttpLimits limits, long openFiles);

}  // namespace miraty::reportserver
