#pragma once
// A small HTTP CONNECT proxy on a free port of 127.0.0.1, on real sockets, for tests and
// benchmarks: each CONNECT to a loopback address is answered 200 and relayed both ways on a
// thread of its own. It may pace what it relays towards the client (bytes a second), hold every
// piece for a latency each way, and cut a connection once it has relayed so many bytes towards
// the client. The destructor ends every connection.
//
//   ConnectProxy proxy;
//   setenv("https_proxy", proxy.address().c_str(), 1);
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"

namespace miraty::test {

class ConnectProxy {
  public:
    struct Options {
        double bytesPerSecond = 0;            // towards the client; 0: as fast as it comes
        std::chrono::milliseconds latency{};  // each way
        std::int64_t cutAfter = -1;           // bytes towards the client, per connection
    };
    ConnectProxy();
    explicit ConnectProxy(Options options);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    std::string address() const;  // "http://127.0.0.1:PORT"
    // The CONNECT targets asked for so far ("127.0.0.1:8443"), in order.
    std::vector<std::string> targets() const;
    // Bytes relayed towards the clients so far.
    std::int64_t bytesRelayed() const { return relayed_.load(); }
    void setCutAfter(std::int64_t bytes) { cutAfter_.store(bytes); }

  private:
    void serve(int client);
    void relay(int client, int upstream);

    Options options_;
    std::atomic<std::int64_t> relayed_{0};
    std::atomic<std::int64_t> cutAfter_{-1};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    LoopbackListener listener_;  // last: its connections use everything above
};

}  // namespace miraty::test
