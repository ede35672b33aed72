#pragma once
// A minimal HTTP/1.1 client over one kept-alive TCP connection from a chosen loopback address
// (any 127.x.y.z), so the load benchmark's clients and attackers count as the different
// addresses a school's network would have.
#include <string>

namespace miraty::bench {

class RawClient {
  public:
    RawClient(std::string from, int port) : from_(std::move(from)), port_(port) {}
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends one request (head lines without the request line, each ending "\r\n") and reads
    // the answer (its whole text in *answer when given); its status, or -1 when the connection
    // failed (it is made again next time).
    int request(const std::string& method, const std::string& path, const std::string& head,
                const std::string& body = "", std::string* answer = nullptr);

  private:
    bool connect();
    void drop();

    std::string from_;
    int port_;
    int fd_ = -1;
};

// A socket connected from address to 127.0.0.1:port, or -1.
int connectFrom(const std::string& address, int port);

}  // namespace miraty::bench
