#pragma once
// The whole app offscreen on the manual clock, for tests that drive it like a learner would:
// temporary app-private storage and removable roots, the built install directory, and a
// deployment that points at loopback TestServers (or at an address that refuses connections,
// or at no server at all).
//
//   miraty::test::AppFixture app;                      // servers with the sample content
//   ASSERT_TRUE(app.runUntilLabel("maina"));
//   app.waitUntil([&] { return app.gateOpen(); });     // shared packs arrive
//   app.tap("PLANET1");                                // press + release at its centre
//
// Time moves only through the fixture: advance(ms) and displayUpdates(n) on the manual clock;
// waitUntil() and runUntilLabel() also let real network replies arrive (each turn waits for
// them, briefly and only while requests are on their way, then runs one display update).
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "content/hubs.h"
#include "lessons/player.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_network.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_system.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"
#include "test_servers.h"
#include "window_input.h"

namespace miraty::test {

class AppFixture : public WindowInput {
  public:
    enum class Network {
        Servers,      // TestServers on loopback, reachable
        Unreachable,  // the servers' HTTPS port closed: connections are refused
        None,         // a deployment without server addresses
    };
    struct Options {
        Network network = Network::Servers;
        // Content served by the servers; empty: the sample content.
        std::string contentDir;
        // App-private storage to use (kept by the fixture's caller); empty: a new temporary one.
        std::string storageDir;
        bool refusePermission = false;
        // Servers running elsewhere (another process): their deployment; no TestServers are
        // made and servers() is null.
        std::optional<catalogue::Deployment> deployment;
        // Report server the app posts to ("http://127.0.0.1:PORT"); empty: the TestServers'.
        std::string reportServer;
    };

    AppFixture();
    explicit AppFixture(Options options);
    explicit AppFixture(Network network, std::string contentDir = "");
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    app::App& app() { return *app_; }
    context::Context& context() { return app_->context(); }
    context::ShellState& state() { return app_->state(); }
    TestServers* servers() { return servers_.get(); }
    platform::qt::QtStage& stage() override;
    platform::qt::QtEventLoop& loop() override;
    platform::qt::QtNetwork& network();
    platform::qt::QtSystem& system();
    const platform::Directories& dirs() const { return dirs_; }

    // Starts the app (first timeline position); runUntilLabel starts it when not yet started.
    void start();
    // Ends this run and starts a new App on the same storage (a later start of the app),
    // with the servers' HTTPS port open (Servers) or closed (Unreachable), or no servers
    // known (None).
    void restart(Network network);
    void restart() { restart(options_.network); }

    // Runs until the current label is `label` (true) or the app ended / realTimeoutMs passed.
    bool runUntilLabel(const std::string& label, int realTimeoutMs = 20000);
    // Runs until pred() holds; answers pred().
    bool waitUntil(const std::function<bool()>& pred, int realTimeoutMs = 20000);
    // Manual clock: timers, display updates and pending events of ms of virtual time.
    void advance(int ms);
    void displayUpdates(int n);
    // Delivers pending events without moving the clock.
    void processEvents();

    // Input through the window: tap, press, release, backKey, swipe (WindowInput).

    // App-private storage.
    std::string storagePath(const std::string& relative) const;
    bool storageHas(const std::string& relative) const;
    // The readiness gate as the app computes it.
    bool gateOpen();
    bool exited();
    std::string label();

    // Diagnostic lines seen since the fixture was made (or clearTrace()).
    const std::vector<std::string>& traceLines() const { return *trace_; }
    bool traced(std::string_view line) const;
    bool tracedPrefix(std::string_view prefix) const;
    void clearTrace() { trace_->clear(); }

  private:
    void makeApp();
    catalogue::Deployment deploymentFor(Network network) const;
    // Network requests on their way or pictures being decoded: events still to come.
    bool realWorkPending();

    Options options_;
    std::string tempRoot_;
    bool ownStorage_ = false;
    platform::Directories dirs_;
    std::unique_ptr<TestServers> servers_;
    std::shared_ptr<std::vector<std::string>> trace_ = std::make_shared<std::vector<std::string>>();
    Network network_ = Network::Servers;
    std::unique_ptr<app::App> app_;
    bool started_ = false;
};

}  // namespace miraty::test
