#include "app/app.h"

#include "content/hubs.h"
#include "content/lesson_leftovers.h"
#include "content/pack_download.h"
#include "lessons/pages.h"
#include "lessons/player.h"
#include "lessons/scoring.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/trace.h"
#include "progress/report_card.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"
#include "shell/shared_packs.h"
#include "shell/startup.h"

namespace miraty::app {

namespace {

constexpr const char* kTag = "app";
constexpr const char* kDatabase = "db/brimo.idf";

catalogue::Deployment deploymentFor(const AppOptions& options) {
    return options.deployment ? *options.deployment
                              : catalogue::Deployment::load(options.dirs.install);
}

platform::qt::QtRuntimeOptions runtimeOptions(const AppOptions& options,
                                              const catalogue::Deployment& deployment) {
    platform::qt::QtRuntimeOptions runtime;
    runtime.manualClock = options.manualClock;
    runtime.screenshotDir = options.screenshotDir;
    runtime.caCertificate = deployment.caCertificate;
    return runtime;
}

}  // namespace

struct App::Modules {
    std::unique_ptr<content::Hubs> hubs;
    std::unique_ptr<content::PackDownloads> packDownloads;
    std::unique_ptr<lessons::Pages> pages;
    std::unique_ptr<progress::ReportCard> reportCard;
    std::unique_ptr<lessons::Player> player;
    std::unique_ptr<lessons::Scoring> scoring;
};

App::App(AppOptions options)
    : options_(std::move(options)),
      deployment_(deploymentFor(options_)),
      runtime_(std::make_unique<platform::qt::QtRuntime>(options_.dirs,
                                                         runtimeOptions(options_, deployment_))),
      catalogue_(deployment_.movieExtension),
      database_(runtime_->platform().files.inInstall(kDatabase),
                runtime_->platform().files.inStorage(kDatabase)),
      modules_(std::make_unique<Modules>()) {
    ctx_.reset(new context::Context{runtime_->platform(), catalogue_, deployment_, state_, {}});
    navigation_ = std::make_unique<shell::Navigation>(*ctx_);
    startup_ = std::make_unique<shell::Startup>(*ctx_, database_);
    sharedPacks_ = std::make_unique<shell::SharedPacks>(*ctx_);
    mainMenu_ = std::make_unique<shell::MainMenu>(*ctx_, database_);
    modules_->hubs = std::make_unique<content::Hubs>(*ctx_);
    modules_->packDownloads = std::make_unique<content::PackDownloads>(*ctx_);
    modules_->pages = std::make_unique<lessons::Pages>(*ctx_, database_);
    modules_->reportCard = std::make_unique<progress::ReportCard>(*ctx_, database_);
    modules_->player = std::make_unique<lessons::Player>(*ctx_);
    modules_->scoring = std::make_unique<lessons::Scoring>(*ctx_, database_);
    runtime_->movies().setHost(modules_->scoring.get());
    fillOperations();
    registerScripts();
}

App::~App() {
    // The logic and the shell's objects go before the runtime they use.
    runtime_->movies().setHost(nullptr);
    modules_.reset();
    mainMenu_.reset();
    sharedPacks_.reset();
    startup_.reset();
    navigation_.reset();
    state_.myTimer.reset();
    state_.loader.reset();
    state_.loadert.reset();
}

void App::fillOperations() {
    auto& ops = ctx_->ops;
    ops.tarnsationfxto = [this](const std::string& label) { navigation_->tarnsationfxto(label); };
    ops.gotobacksatage = [this](const std::string& label) { navigation_->gotobacksatage(label); };
    ops.back_Clicked = [this] { navigation_->back_Clicked(); };
    ops.home_Clicked = [this] { navigation_->home_Clicked(); };
    ops.onKey = [this](platform::KeyEvent& event) { navigation_->onKey(event); };
    ops.exitApp = [this] { startup_->exitApp(); };
    ops.removeBgLoader = [this] { startup_->removeBgLoader(); };
    ops.removeBgLoaderHasWork = [this] { return startup_->removeBgLoaderHasWork(); };
    ops.readinessGate = [this] { return sharedPacks_->readinessGate(); };
    ops.applySharedPackRule = [this] { sharedPacks_->applySharedPackRule(); };
    ops.finishLeftoverArchive = [this] { sharedPacks_->finishLeftoverArchive(); };
    ops.onNetworkChange = [this] { sharedPacks_->onNetworkChange(); };
    ops.takeDownCarousel = [this] { mainMenu_->takeDownCarousel(); };
    ops.startDownload = [this](const std::string& address, int id, const std::string& folder,
                               const std::string& name) {
        modules_->packDownloads->startDownload(address, id, folder, name);
    };
    ops.dl_switch = [this](int id, bool visible) { modules_->hubs->dlSwitchAll(id, visible); };
    ops.prog_switch = [this](int id, bool visible,
                             std::shared_ptr<const platform::ProgressSource> source) {
        modules_->hubs->progSwitchAll(id, visible, std::move(source));
    };
    ops.calkarnameh = [this] { modules_->reportCard->calkarnameh(); };
    ops.openLessonMovie = [this](const std::string& path, const std::string& testId, bool seekBar) {
        modules_->player->openLessonMovie(path, testId, seekBar);
    };
    ops.leavePlayerForBack = [this] { modules_->player->leavePlayerForBack(); };
    ops.leavePlayerForHome = [this] { modules_->player->leavePlayerForHome(); };
}

void App::registerScripts() {
    auto& stage = runtime_->platform().stage;
    auto at = [&stage](const std::string& label, std::function<void()> script) {
        if (const auto position = stage.positionOf(label)) {
            stage.setScript(*position, std::move(script));
        } else {
            trace(kTag, "no timeline position carries the label " + label);
        }
    };
    stage.setScript(1, [this] { startup_->setUpFirstScreen(); });
    stage.setScript(2, [this] { startup_->setUpSecondScreen(); });
    at("maina", [this] { mainMenu_->setUp(); });
    for (const auto& subject : catalogue_.subjects()) {
        at(subject.hubLabel, [this, label = subject.hubLabel] { modules_->hubs->setUp(label); });
    }
    for (const auto& page : catalogue_.pages()) {
        const auto first = stage.positionOf(page.label);
        if (!first) {
            trace(kTag, "no timeline position carries the label " + page.label);
            continue;
        }
        for (int i = 1; i <= page.positions; ++i) {
            stage.setScript(*first + i - 1,
                            [this, label = page.label, i] { modules_->pages->setUp(label, i); });
        }
    }
    at("loader", [this] { modules_->player->setUpLoader(); });
    at("karnameh", [this] { modules_->reportCard->setUpKarnameh(); });
    for (const auto& report : catalogue_.reportSubjects()) {
        at(report.page,
           [this, label = report.page] { modules_->reportCard->setUpReportPage(label); });
    }
}

void App::start() {
    // Lesson packs whose extraction the last run did not live to finish.
    content::finishAllLeftoverLessons(*ctx_);
    runtime_->platform().stage.gotoPositionAndStop(1);
}

}  // namespace miraty::app
