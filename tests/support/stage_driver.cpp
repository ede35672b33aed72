#include "stage_driver.h"

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "test_servers.h"

namespace miraty::test {

void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "miraty-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the process
}

StageDriver::StageDriver() : StageDriver(Options{}) {}

StageDriver::StageDriver(Options options) : options_(std::move(options)) {
    ensureGuiApplication();
    tempRoot_ = makeTemporaryDir("miraty-stage");
    dirs_.install =
        options_.installDir.empty() ? std::string(MIRATY_SHARE_DIR) : options_.installDir;
    dirs_.appStorage =
        options_.storageDir.empty() ? tempRoot_ + "/storage/" : options_.storageDir + "/";
    dirs_.removableRoots = {tempRoot_ + "/removable1/", tempRoot_ + "/removable2/"};
    std::filesystem::create_directories(dirs_.appStorage);
    platform::qt::QtRuntimeOptions runtimeOptions;
    runtimeOptions.manualClock = true;
    runtimeOptions.caCertificate = options_.caCertificate;
    runtimeOptions.screenshotDir = options_.screenshotDir;
    runtimeOptions.screensDir = options_.screensDir;
    runtimeOptions.fullScreen = options_.fullScreen;
    catalogue_ = std::make_unique<catalogue::Catalogue>("");
    screenModels_ = std::make_unique<views::ScreenModels>(*catalogue_);
    runtimeOptions.textScale = options_.textScale;
    runtimeOptions.speechEngine = false;  // texts reach the speech interface, none is said aloud
    runtime_ = std::make_unique<platform::qt::QtRuntime>(dirs_, runtimeOptions);
    screenModels_->exposeTo(runtime_->stage().engine());
    runtime_->system().setExitAction([] {});  // tests read exited() instead
}

StageDriver::~StageDriver() {
    runtime_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::error_code ignored;
    if (!tempRoot_.empty())
        std::filesystem::remove_all(tempRoot_, ignored);
}

}  // namespace miraty::test
