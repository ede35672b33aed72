#pragma once
// Builds every platform service on Qt for one run of the app and gathers them as a Platform.
// A QGuiApplication must exist first.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"

namespace miraty::platform::qt {

class QtEventLoop;
class QtStage;
class QtNetwork;
class QtSystem;
class QtPictureLoader;
class QtScreenshotWriter;
class QtSpeech;

struct QtRuntimeOptions {
    bool manualClock = false;   // tests: time moves only through QtEventLoop::advance
    std::string screenshotDir;  // empty: $MIRATY_SCREENSHOT_DIR, if set
    std::string caCertificate;  // PEM file of the deployment's certificate authority
    std::string screensDir;     // empty: the built-in screens; tests: a folder of their own
    bool fullScreen = false;    // the whole screen (turned on a portrait one); else a window
    // The program movies play in, a process each ("": in this process), and its memory.
    std::string movieHostProgram;
    std::size_t movieMemoryBytes = std::size_t{512} << 20;
    double textScale = 1;         // every text of the screens this many times its size
    bool speechAutomatic = false;  // the focus and messages are said by themselves
    bool speechEngine = true;      // false: nothing is ever said aloud (texts are still told)
};

class QtRuntime {
  public:
    QtRuntime(const platform::Directories& dirs, const QtRuntimeOptions& options);
    ~QtRuntime();
    QtRuntime(const QtRuntime&) = delete;
    QtRuntime& operator=(const QtRuntime&) = delete;

    platform::Platform& platform() { return *platform_; }

    QtEventLoop& loop() { return *loop_; }
    QtStage& stage() { return *stage_; }
    QtNetwork& network() { return *network_; }
    QtSystem& system() { return *system_; }
    QtPictureLoader& pictures() { return *pictures_; }
    platform::Files& files() { return *files_; }
    platform::MovieRuntime& movies() { return *movies_; }
    QtSpeech& speech() { return *speech_; }
    // Trusts one more authority after construction (e.g. once the deployment is read).
    bool addCaCertificate(const std::string& pemFile);

  private:
    // Destroyed in reverse order: every service goes before the ones it was built on.
    std::unique_ptr<QtEventLoop> loop_;
    std::unique_ptr<platform::Files> files_;
    std::unique_ptr<QtStage> stage_;
    std::unique_ptr<QtNetwork> network_;
    std::unique_ptr<QtSystem> system_;
    std::unique_ptr<QtPictureLoader> pictures_;
    std::unique_ptr<platform::MovieRuntime> movies_;
    std::unique_ptr<QtScreenshotWriter> screenshots_;
    std::unique_ptr<QtSpeech> speech_;
    std::unique_ptr<platform::Platform> platform_;
};

// Once per process: routes the diagnostic trace to Qt's logging, loads the built-in fonts,
// reads the Persian display font table and registers the app's QML types. QtRuntime calls it
// itself.
void prepareQtEnvironment();

}  // namespace miraty::platform::qt
