#pragma once
// The whole app for one run: the Qt runtime, the deployment data, the catalogue, the database,
// the shell's state and every logic module, wired through one context::Context. The App fills
// the operations the modules offer each other, gives every timeline position its set-up
// script and starts the timeline at its first position.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "context/context.h"
#include "platform/files.h"
#include "platform/qt/qt_runtime.h"
#include "progress/database.h"

namespace miraty::shell {
class Navigation;
class Startup;
class MainMenu;
class SharedPacks;
}  // namespace miraty::shell

namespace miraty::app {

struct AppOptions {
    platform::Directories dirs;
    // Deployment data; empty: read from the install directory.
    std::optional<catalogue::Deployment> deployment;
    bool manualClock = false;   // tests: time moves only through the event loop's advance()
    std::string screenshotDir;  // empty: $MIRATY_SCREENSHOT_DIR, if set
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
    context::Context& context() { return *ctx_; }
    context::ShellState& state() { return state_; }
    const catalogue::Deployment& deployment() const { return deployment_; }
    progress::Database& database() { return database_; }
    shell::Navigation& navigation() { return *navigation_; }
    shell::Startup& startup() { return *startup_; }
    shell::MainMenu& mainMenu() { return *mainMenu_; }
    shell::SharedPacks& sharedPacks() { return *sharedPacks_; }

  private:
    struct Modules;  // the logic modules of the other subsystems

    void fillOperations();
    void registerScripts();

    AppOptions options_;
    catalogue::Deployment deployment_;
    std::unique_ptr<platform::qt::QtRuntime> runtime_;
    catalogue::Catalogue catalogue_;
    progress::Database database_;
    context::ShellState state_;
    std::unique_ptr<context::Context> ctx_;
    std::unique_ptr<shell::Navigation> navigation_;
    std::unique_ptr<shell::Startup> startup_;
    std::unique_ptr<shell::SharedPacks> sharedPacks_;
    std::unique_ptr<shell::MainMenu> mainMenu_;
    std::unique_ptr<Modules> modules_;
};

}  // namespace miraty::app
