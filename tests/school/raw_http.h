#pragma once
// Plain TCP to a server on loopback, for requests no HTTP client library would send:
//   RawConnection c(port);                 // from 127.0.0.1, or another loopback address
//   c.send("POST / HTTP/1.1\r\n...");
//   int status = c.status();               // the answer's status, 0 when closed without one
#include <string>

namespace miraty::test {

class RawConnection {
  public:
    explicit RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the peer has closed or reset the connection.
    bool send(const std::string& bytes);
    // Everything the server sends until it closes the connection or waitMs passes.
    std::string readAll(int waitMs = 5000);
    // The status of the first answer read, 0 when the connection ended without one.
    int status(int waitMs = 5000);
    // True when the server has closed (or reset) the connection within waitMs.
    bool closedWithin(int waitMs);

  private:
    // Reads what arrives within waitMs; true when the peer closed the connection.
    bool readFor(int waitMs);

    int fd_ = -1;
    std::string read_;
};

// A form post as the app sends it, with the given extra header lines ("Name: value\r\n").
std::string rawCardPost(const std::string& body, const std::string& extraHeaders = "");

}  // namespace miraty::test
