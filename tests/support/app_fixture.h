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
// them, briefly and only while requests are on their way, then runs one display update);
// processUntil() lets them arrive without moving the clock.
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "content/hubs.h"
#include "content/pack_download.h"
#include "lessons/player.h"
#include "lessons/player_session.h"
#include "manual_clock_driver.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/loop/qt_system.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/qt/transfers/qt_network.h"
#include "shell/carousel_position.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"
#include "test_servers.h"

namespace miraty::test {

// A movie the player was opened on, with the test id and seek-bar flag it was last opened with.
struct OpenedMovie {
    std::string path, testId;
    bool seekBar = false;
};

class AppFixture : public ManualClockDriver {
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
        // Servers the caller owns and keeps running past the fixture (one set for a whole
        // suite, say): no TestServers are made, and their listeners are left as they are
        // (a restart as Unreachable does not close them).
        TestServers* servers = nullptr;
        // The deployment the app is given: of servers running elsewhere (another process; no
        // TestServers are made and servers() is null), or the servers' own as the test changed
        // it; empty: the servers' own.
        std::optional<catalogue::Deployment> deployment;
        // Report server the app posts to ("http://127.0.0.1:PORT"); empty: the TestServers'.
        std::string reportServer;
        content::PackLimits packLimits;  // the lesson downloads' bounds
        // Speech: the machine's engine says the texts aloud (else they are only told to the
        // speech interface, which ends each at once); speech gives the deployment's `speech =
        // on`, largeText its `text = large`.
        bool speechEngine = false;
        bool speech = false;
        bool largeText = false;
    };

    AppFixture();
    explicit AppFixture(Options options);
    explicit AppFixture(Network network, std::string contentDir = "");
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    app::App& app() { return *app_; }
    shell::CarouselPosition& carousel() { return app_->carousel(); }
    lessons::PlayerSession& session() { return app_->session(); }
    TestServers* servers() { return servers_; }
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
    // Manual clock: advance(ms), displayUpdates(n), processEvents(), processUntil()
    // (ManualClockDriver). Input through the window: tap, press, release, backKey, swipe
    // (WindowInput).

    // Whether each display update waits for the movies' hosts to answer what it asked (yes
    // unless told): no for a test of what the app does while a host does not answer.
    void waitForMovieHosts(bool wait) { waitForMovieHosts_ = wait; }

    // Shows a screen directly, the way the app leaves the one shown: the player by the back
    // key, the main menu with its carousel taken down as a planet tap does. True when the
    // screen is shown.
    bool show(const std::string& label);

    // App-private storage.
    std::string storagePath(const std::string& relative) const;
    // Puts both shared pack folders in storage, as a finished first run leaves them: the gate
    // opens without a download.
    void putSharedPacks();
    // A pack's folder (relative to storage) as its extraction leaves it: made, with the manifest
    // of what it holds.
    void putInstalled(const std::string& folder);
    // A movie written into its lesson folder (relative to storage), whose manifest is made again
    // to hold it: the lesson as a pack with this movie would have installed it.
    void putLessonMovie(const std::string& moviePath, const platform::Bytes& bytes);
    bool storageHas(const std::string& relative) const;
    // The readiness gate as the app computes it.
    bool gateOpen();
    bool exited();
    std::string label();

    // Diagnostic lines seen since the fixture was made (or clearTrace()); with their tags,
    // "[tag] line".
    const std::vector<std::string>& traceLines() const { return trace_->lines; }
    std::vector<std::string> taggedTraceLines() const;
    bool traced(std::string_view line) const;
    bool tracedPrefix(std::string_view prefix) const;
    void clearTrace();
    // The movies the player was opened on since then (from its "opening" lines), each with
    // the test id and seek-bar flag of the player now.
    std::vector<OpenedMovie> openedMovies();

  private:
    void makeApp();
    catalogue::Deployment deploymentFor(Network network) const;
    // Network requests on their way or pictures being decoded: events still to come.
    bool realWorkPending();

    Options options_;
    bool waitForMovieHosts_ = true;
    std::string tempRoot_;
    bool ownStorage_ = false;
    platform::Directories dirs_;
    std::unique_ptr<TestServers> ownServers_;
    TestServers* servers_ = nullptr;  // own or the caller's
    struct Trace {
        std::vector<std::string> lines, tags;  // one tag a line
    };
    std::shared_ptr<Trace> trace_ = std::make_shared<Trace>();
    Network network_ = Network::Servers;
    std::unique_ptr<app::App> app_;
    bool started_ = false;
};

}  // namespace miraty::test
