#include "listener.h"

#include <chrono>

namespace miraty::devserver {

Listener::Listener(std::string host, Factory factory, std::function<void()> beforeClose)
    : host_(std::move(host)), factory_(std::move(factory)), beforeClose_(std::move(beforeClose)) {}

Listener::~Listener() {
    close();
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
    // bind_to_port also starts listening, so connections queue from here on.
    int bound = port;
    if (port == 0) {
        bound = server->bind_to_any_port(host_);
    } else if (!server->bind_to_port(host_, port)) {
        bound = -1;
    }
    if (bound <= 0) {
        if (error)
            *error = "cannot listen on " + host_ + ":" + std::to_string(port);
        return false;
    }
    port_ = bound;
    httplib::Server* raw = server.get();
    server_ = std::move(server);
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    // stop() only takes effect on a running server, so a close right after this open must not
    // find it still starting.
    while (!raw->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Listener::close() {
    std::lock_guard lock(mutex_);
    if (!server_)
        return;
    // Held and delayed answers must end first: stop() waits for every worker.
    if (beforeClose_)
        beforeClose_();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

bool Listener::isOpen() const {
    std::lock_guard lock(mutex_);
    return server_ != nullptr;
}

}  // namespace miraty::devserver
