#pragma once
// The hubs and lesson downloads on the real Qt platform (offscreen, manual clock) with the
// installed screens, against the loopback servers. The rig makes the hubs with the modules the
// app gives them (the shell's navigation and the lesson player); hub positions run the back
// wiring and Hubs::setUp as in the app; the movies the player is opened on are read from its
// diagnostic lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/hubs.h"
#include "content/pack_download.h"
#include "context/context.h"
#include "lessons/player.h"
#include "progress/database.h"
#include "shell/navigation.h"
#include "support/stage_driver.h"
#include "support/test_servers.h"

namespace miraty::test {

struct OpenedMovie {
    std::string path, testId;
    bool seekBar = true;
};

class HubRig {
  public:
    struct Options {
        std::string storageDir;  // app-private storage; empty: a new temporary folder
        content::PackLimits limits;
    };
    explicit HubRig(TestServers& servers);
    HubRig(TestServers& servers, Options options);
    ~HubRig();

    StageDriver& driver() { return *driver_; }
    platform::Stage& stage() { return driver_->stage(); }
    content::Hubs& hubs() { return *hubs_; }
    content::PackDownloads& downloads() { return hubs_->downloads(); }
    catalogue::Deployment& deployment() { return deployment_; }
    const context::ShellState& state() const { return state_; }
    const catalogue::Catalogue& catalogue() const { return *catalogue_; }
    // The movies the player was opened on (from its "opening" lines), with the test id and
    // seek-bar flag of the last opening.
    std::vector<OpenedMovie> openedMovies() const;
    const std::string& ext() const { return deployment_.movieExtension; }

    // Absolute path of a path under the storage root ("olum/f2").
    std::string stored(const std::string& underRoot) const;
    void putFile(const std::string& underRoot, const std::string& bytes = "x") const;
    void putFolder(const std::string& underRoot) const;
    bool exists(const std::string& underRoot) const;
    std::string readFile(const std::string& underRoot) const;

    void show(const std::string& label) { stage().gotoAndStop(label); }
    bool visible(const std::string& item);
    std::string messageText();
    // Waits (real time, for the loopback servers) until no download is left running.
    bool waitForDownloads(int realTimeoutMs = 20000);
    // Waits until the item is visible (the probe has answered and the stream is open).
    bool waitVisible(const std::string& item, int realTimeoutMs = 20000);

    // Diagnostic lines seen since the rig was made, "[tag] line".
    const std::vector<std::string>& trace() const { return *traceLines_; }
    bool traced(const std::string& needle) const;

  private:
    catalogue::Deployment deployment_;
    std::unique_ptr<StageDriver> driver_;
    std::unique_ptr<catalogue::Catalogue> catalogue_;
    std::unique_ptr<progress::Database> database_;
    context::ShellState state_;
    std::unique_ptr<context::Context> ctx_;
    std::unique_ptr<lessons::Player> player_;
    std::unique_ptr<shell::Navigation> navigation_;
    std::unique_ptr<content::Hubs> hubs_;
    std::shared_ptr<std::vector<std::string>> traceLines_;
};

}  // namespace miraty::test
