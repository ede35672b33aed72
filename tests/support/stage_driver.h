#pragma once
// Drives the Qt platform offscreen in tests: one QGuiApplication per process, a QtRuntime on the
// manual clock with temporary app-private storage and removable roots, and input sent through
// the window's real event path (time and input as ManualClockDriver has them).
//
//   miraty::test::StageDriver d;                       // the built install directory
//   d.stage().gotoAndStop("maina");
//   d.tap("karnameh");                                 // press + release at the item's centre
//   d.advance(3000);                                   // timers and 180 display updates
//   d.processUntil([&] { return done; }, 5000);         // real network replies
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "manual_clock_driver.h"
#include "platform/platform.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/loop/qt_system.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/qt/transfers/qt_network.h"
#include "app/views/screen_models.h"

namespace miraty::test {

// Makes the offscreen QGuiApplication of this process (once) and returns it.
void ensureGuiApplication();

class StageDriver : public ManualClockDriver {
  public:
    struct Options {
        std::string installDir;     // empty: the built install directory (MIRATY_SHARE_DIR)
        std::string screensDir;     // empty: the app's built-in screens
        std::string caCertificate;  // trusted authority for the loopback servers
        std::string screenshotDir;
        std::string storageDir;   // app-private storage; empty: a new temporary folder
        bool fullScreen = false;  // the window takes the whole screen (turned when portrait)
        double textScale = 1;     // every text of the screens this many times its size
    };
    StageDriver();
    explicit StageDriver(Options options);
    ~StageDriver();
    StageDriver(const StageDriver&) = delete;
    StageDriver& operator=(const StageDriver&) = delete;

    platform::qt::QtRuntime& runtime() { return *runtime_; }
    platform::Platform& platform() { return runtime_->platform(); }
    platform::qt::QtStage& stage() override { return runtime_->stage(); }
    platform::qt::QtEventLoop& loop() override { return runtime_->loop(); }
    platform::qt::QtNetwork& network() { return runtime_->network(); }
    platform::qt::QtSystem& system() { return runtime_->system(); }
    const platform::Directories& dirs() const { return dirs_; }

  private:
    Options options_;
    std::string tempRoot_;
    platform::Directories dirs_;
    // The screens' models as the app makes them (the hubs' lessons' states untouched), for the
    // screens drawn from them; they outlive the runtime's screens.
    std::unique_ptr<catalogue::Catalogue> catalogue_;
    std::unique_ptr<views::ScreenModels> screenModels_;
    std::unique_ptr<platform::qt::QtRuntime> runtime_;
};

}  // namespace miraty::test
