#pragma once
// The whole app for one run: the Qt runtime, the deployment data, the catalogue, the database
// and every logic module with the state they share. The one place where the modules are wired:
// each gets the platform services, the shared state and the other modules it uses in its
// constructor. The App gives every timeline position its set-up script and starts the timeline
// at its first position.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/pack_download.h"
#include "platform/files.h"
#include "platform/qt/qt_runtime.h"
#include "platform/screen_mode.h"
#include "progress/database.h"

namespace miraty::shell {
struct CarouselPosition;
class Navigation;
class Startup;
class MainMenu;
class SharedPacks;
}  // namespace miraty::shell
namespace miraty::content {
class Hubs;
class LessonLibrary;
class PackDownloads;
}  // namespace miraty::content
namespace miraty::lessons {
struct PlayerSession;
class Player;
}  // namespace miraty::lessons

namespace miraty::app {

struct AppOptions {
    platform::Directories dirs;
    // Deployment data; empty: read from deployDir, "" meaning the install directory's deploy/.
    std::optional<catalogue::Deployment> deployment;
    std::string deployDir;
    bool manualClock = false;        // tests: time moves only through the event loop's advance()
    std::string screenshotDir;       // empty: $MIRATY_SCREENSHOT_DIR, if set
    content::PackLimits packLimits;  // the lesson downloads' bounds
    // Full screen or a window: the command line's choice, else the deployment's, else the
    // session's (a phone or tablet session shows full screen).
    platform::ScreenMode screenMode = platform::ScreenMode::Session;
    platform::SessionFacts session;
    // The program the app's movies play in, a process each (the app's own program); "": they
    // play inside the app.
    std::string movieHostProgram;
    // false: nothing is said aloud (the texts still reach the speech interface).
    bool speechEngine = true;
};

class App {
  public:
    // A QGuiApplication must exist first.
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Shows the first timeline position; from there the start-up runs by itself.
    void start();

    platform::qt::QtRuntime& runtime() { return *runtime_; }
    const catalogue::Deployment& deployment() const { return deployment_; }
    const catalogue::Catalogue& catalogue() const { return catalogue_; }
    progress::Database& database() { return database_; }
    shell::Navigation& navigation();
    shell::Startup& startup();
    shell::MainMenu& mainMenu();
    shell::SharedPacks& sharedPacks();
    content::Hubs& hubs();
    // Each lesson's state, and the lesson downloads that change it.
    content::LessonLibrary& lessonLibrary();
    content::PackDownloads& downloads();
    lessons::Player& player();
    // The state the modules share: the carousel's position, the player's session.
    shell::CarouselPosition& carousel();
    lessons::PlayerSession& session();

  private:
    struct Modules;  // every logic module, wired

    void registerScripts();

    AppOptions options_;
    catalogue::Deployment deployment_;
    std::unique_ptr<platform::qt::QtRuntime> runtime_;
    catalogue::Catalogue catalogue_;
    progress::Database database_;
    std::unique_ptr<Modules> modules_;
};

}  // namespace miraty::app
