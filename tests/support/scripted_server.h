#pragma once
// A plain-HTTP server on a free port of 127.0.0.1 that answers every request by a script: after
// reading the request's headers it hands the connection to the test, which writes whatever
// bytes it likes (a broken, compressed, oversized or slow answer), on a thread per connection.
// The destructor stops the scripts (send() then fails) and waits for them.
//
//   ScriptedServer server([](ScriptedServer::Connection& c) {
//       c.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc");
//   });
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"

namespace miraty::test {

class ScriptedServer {
  public:
    class Connection {
      public:
        // The request's headers as read.
        const std::string& request() const { return request_; }
        // False once the client has gone or the server stops.
        bool send(const std::string& bytes);
        // Sleeps; false when the server stops first.
        bool pause(int ms);

      private:
        friend class ScriptedServer;
        Connection(ScriptedServer& server, int socket) : server_(server), socket_(socket) {}
        ScriptedServer& server_;
        int socket_;
        std::string request_;
    };
    using Script = std::function<void(Connection&)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string address() const;  // "http://127.0.0.1:PORT"
    int requests() const { return requests_.load(); }

  private:
    void serve(int socket);

    Script script_;
    std::atomic<int> requests_{0};
    LoopbackListener listener_;  // last: its connections use everything above
};

}  // namespace miraty::test
