#pragma once
// The hubs and lesson downloads in the whole app (AppFixture: the app's own wiring, offscreen on
// the manual clock) with the installed screens, against loopback servers the test owns. The rig
// starts the app with both shared packs in place and runs it to the main menu, so nothing of
// the start-up is left running; the test then shows a hub directly. The movies the player is
// opened on are read from its diagnostic lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/hubs.h"
#include "content/pack_download.h"
#include "shell/carousel_position.h"
#include "support/app_fixture.h"
#include "support/test_servers.h"

namespace miraty::test {

class HubRig {
  public:
    struct Options {
        std::string storageDir;  // app-private storage; empty: a new temporary folder
        content::PackLimits limits;
        // The servers' deployment as the test changed it (digests, say); empty: theirs.
        std::optional<catalogue::Deployment> deployment;
    };
    explicit HubRig(TestServers& servers);
    HubRig(TestServers& servers, Options options);

    // Input and time on the app's runtime.
    AppFixture& driver() { return app_; }
    platform::Stage& stage() { return app_.stage(); }
    content::Hubs& hubs() { return app_.app().hubs(); }
    content::PackDownloads& downloads() { return app_.app().downloads(); }
    content::LessonLibrary& library() { return app_.app().lessonLibrary(); }
    const catalogue::Deployment& deployment() { return app_.app().deployment(); }
    const shell::CarouselPosition& carousel() { return app_.carousel(); }
    const catalogue::Catalogue& catalogue() { return app_.app().catalogue(); }
    // The movies the player was opened on since the rig was made.
    std::vector<OpenedMovie> openedMovies() { return app_.openedMovies(); }
    const std::string& ext() { return deployment().movieExtension; }

    // Absolute path of a path under the storage root ("olum/f2").
    std::string stored(const std::string& underRoot) const;
    void putFile(const std::string& underRoot, const std::string& bytes = "x") const;
    void putFolder(const std::string& underRoot) const;
    // A lesson as its pack installs it: the folder (with what was put in it) or the file, and
    // its manifest.
    void putInstalled(const std::string& underRoot, bool asFile) const;
    bool exists(const std::string& underRoot) const;
    std::string readFile(const std::string& underRoot) const;

    // Shows a screen directly (AppFixture::show).
    void show(const std::string& label);
    bool visible(const std::string& item);
    std::string messageText();
    // Waits (real time, for the loopback servers) until no download is left running.
    bool waitForDownloads(int realTimeoutMs = 20000);
    // Waits until the item is visible (the probe has answered and the stream is open).
    bool waitVisible(const std::string& item, int realTimeoutMs = 20000);

    // Diagnostic lines seen since the rig was made (the start-up's left out), "[tag] line".
    std::vector<std::string> trace() const { return app_.taggedTraceLines(); }
    bool traced(const std::string& needle) const;

  private:
    AppFixture app_;
};

}  // namespace miraty::test
