#include "listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/listening_socket.h"

namespace miraty::devserver {
namespace {

// cpp-httplib's own options with SO_REUSEPORT left out: with it a second server on the same
// port would start too and the kernel would share the connections out between the two.
void strictSocketOptions(socket_t sock) {
    const int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

// A socket bound to host:port that does not listen: connections to the port are refused, and
// no other socket can take the port meanwhile (no SO_REUSEADDR), so a closed listener opens
// again on its own port. -1 when it cannot be had (IPv4 hosts only).
int holdPort(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Listener::Listener(std::string host, Factory factory, Closing closing, int keepAliveSeconds)
    : host_(std::move(host)),
      factory_(std::move(factory)),
      closing_(std::move(closing)),
      keepAliveSeconds_(keepAliveSeconds) {}

Listener::~Listener() {
    close();
    releasePort();
}

void Listener::releasePort() {
    if (held_ >= 0)
        ::close(held_);
    held_ = -1;
}

bool Listener::open(int port, std::string* error) {
    std::lock_guard lock(mutex_);
    if (server_)
        return true;
    std::unique_ptr<httplib::Server> server = factory_();
    if (!server || !server->is_valid()) {
        if (error)
            *error = "cannot set up the server (certificate or key unusable)";
        return false;
    }
    // Connection: close on every answer unless connections are kept alive (see listener.h).
    if (keepAliveSeconds_ > 0) {
        server->set_keep_alive_max_count(100);
        server->set_keep_alive_timeout(keepAliveSeconds_);
    } else {
        server->set_keep_alive_max_count(1);
    }
    int listening = -1;
    server->set_socket_options([&listening](socket_t sock) {
        strictSocketOptions(sock);
        listening = sock;
    });
    // bind_to_port also starts listening, so connections queue from here on.
    releasePort();
    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port(host_);
    } else if (!server->bind_to_port(host_, port)) {
        bound = -1;
    }
    server->set_socket_options(strictSocketOptions);  // forgets `listening`
    if (bound <= 0 || listening < 0) {
        if (error) {
            const std::string why = tools::listenProblem(host_, port);
            *error = why.empty() ? "cannot listen on " + host_ + ":" + std::to_string(port) : why;
        }
        return false;
    }
    // Our own reference to the listening socket: it stays this socket (and keeps the port)
    // until close(), whatever the accepting thread does with its own.
    const int own = ::fcntl(listening, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        ::close(listening);
        if (error)
            *error = "cannot listen on " + host_ + ":" + std::to_string(port);
        return false;
    }
    port_ = bound;
    socket_ = own;
    httplib::Server* raw = server.get();
    server_ = std::move(server);
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    return true;
}

void Listener::close() {
    std::lock_guard lock(mutex_);
    if (!server_)
        return;
    if (closing_)
        closing_(true);
    // Shutting the listening socket down makes accept fail now or whenever the accepting thread
    // gets there, started or not; that thread then closes its socket and waits for the answers
    // in progress. (Closing the socket from here instead could hand its number to another socket
    // before the accepting thread uses it.)
    ::shutdown(socket_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    ::close(socket_);
    socket_ = -1;
    held_ = holdPort(host_, port_);
    if (closing_)
        closing_(false);
}

}  // namespace miraty::devserver
