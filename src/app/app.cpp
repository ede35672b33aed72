/*
 * Builds the app's objects in dependency order and ties the logic modules to the timeline. The
 * constructor loads the deployment data first, since the runtime, the catalogue and the modules
 * take values from it, and the modules come last because they use everything before them. Control
 * then passes to the stage: each registered position has a script that calls into a logic module
 * or a view, and for hubs and report pages the logic's set-up runs before the view is told. The
 * scripts refer to the modules without owning them, so they are usable only while the App lives.
 */
#include "app/app.h"

#include "content/hubs.h"
#include "content/installed_lessons.h"
#include "content/lesson_leftovers.h"
#include "lessons/pages.h"
#include "lessons/player.h"
#include "lessons/player_session.h"
#include "lessons/scoring.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/qt/stage/screen_look.h"
#include "platform/trace.h"
#include "progress/report_card.h"
#include "progress/report_upload.h"
#include "shell/carousel_position.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"
#include "shell/shared_packs.h"
#include "shell/startup.h"
#include "app/views/hub_screens.h"
#include "app/views/page_screens.h"
#include "app/views/report_screens.h"
#include "app/views/screen_models.h"

namespace miraty::app {

namespace {

constexpr const char* kTag = "app";
// Resolved twice by the constructor, through inInstall and through inStorage, so a change here
// moves both of the database's paths together.
constexpr const char* kDatabase = "db/brimo.idf";

// A deployment given in the options is taken whole: nothing is merged into it from disk, and
// deployDir is then not looked at.
catalogue::Deployment deploymentFor(const AppOptions& options) {
    return options.deployment
               ? *options.deployment
               : catalogue::Deployment::load(options.dirs.install, options.deployDir);
}

// Runs while the App's members are still being initialised, so it may read only the options and
// the deployment, both declared before the runtime in the class.
platform::qt::QtRuntimeOptions runtimeOptions(const AppOptions& options,
                                              const catalogue::Deployment& deployment) {
    platform::qt::QtRuntimeOptions runtime;
    runtime.manualClock = options.manualClock;
    runtime.screenshotDir = options.screenshotDir;
    runtime.caCertificate = deployment.caCertificate;
    runtime.movieHostProgram = options.movieHostProgram;
    runtime.movieMemoryBytes = deployment.movieMemoryBytes;
    runtime.textScale = deployment.largeText ? platform::qt::ScreenLook::kLargeText : 1.0;
    runtime.speechAutomatic = deployment.speech;
    runtime.speechEngine = options.speechEngine;
    runtime.fullScreen =
        platform::showsFullScreen(options.screenMode, deployment.screen, options.session);
    trace(kTag, std::string("screen: ") + (runtime.fullScreen ? "full screen" : "window") + " on " +
                    (options.session.qtPlatform.empty() ? "an unnamed platform"
                                                        : options.session.qtPlatform));
    return runtime;
}

}  // namespace

// Every logic module and the state they share, each given what it uses: the platform services,
// the read-only catalogue and deployment data, the database, the shared state and the modules
// it calls. A module is made after everything it is given, so nothing can be missing.
struct App::Modules {
    // C++ initialises members in the order they are declared below, whatever the order of this
    // list. A module that gains a dependency must therefore be declared after it: hubs, for
    // example, takes downloads, which takes library.
    Modules(platform::Platform& p, const catalogue::Catalogue& catalogue,
            const catalogue::Deployment& deployment, progress::Database& database,
            const content::PackLimits& packLimits)
        : library(p.files, catalogue),
          installedLessons(p.files, catalogue, library),
          session(p.loop, p.movies),
          player(p.stage, p.loop, p.files, p.movies, deployment, session),
          navigation(p.stage, p.system, catalogue, carousel, player),
          startup(p.stage, p.system, p.network, p.files, p.pictures, p.loop, deployment, database,
                  navigation),
          sharedPacks(p.stage, p.loop, p.network, p.files, deployment),
          reportUpload(p.stage, p.loop, p.network, deployment, database),
          reportCard(p.stage, catalogue, database, navigation, reportUpload),
          mainMenu(p.stage, p.loop, p.network, catalogue, deployment, carousel, database, startup,
                   sharedPacks, reportCard, navigation),
          downloads(p.stage, p.loop, p.network, p.files, catalogue, deployment, library,
                    packLimits),
          hubs(p.files, catalogue, deployment, navigation, player, library, downloads),
          screenModels(catalogue),
          hubScreens(p.stage, screenModels.hubs(), library, hubs),
          pages(p.stage, catalogue, database, player),
          pageScreens(p.stage, screenModels.pages(), pages),
          reportScreens(screenModels.reports(), reportCard),
          scoring(p.stage, p.loop, p.system, p.files, catalogue, session, database, navigation) {
        // Player and scoring get the same object by pointer. It is declared before both, so it is
        // destroyed after them.
        player.setLessonFiles(&installedLessons);
        scoring.setSharedFiles(&installedLessons);
    }

    // Shared state first: it outlives every module that holds it.
    shell::CarouselPosition carousel;
    // One library is handed to installedLessons, downloads, hubs and hubScreens, so they work from
    // the same lesson states.
    content::LessonLibrary library;
    content::InstalledLessons installedLessons;
    // Shared by the player and scoring, and so declared before either.
    lessons::PlayerSession session;
    lessons::Player player;
    shell::Navigation navigation;
    shell::Startup startup;
    shell::SharedPacks sharedPacks;
    progress::ReportUpload reportUpload;
    progress::ReportCard reportCard;
    shell::MainMenu mainMenu;
    content::PackDownloads downloads;
    content::Hubs hubs;
    // Has to precede the three screen members, whose initialisers call its hubs(), pages() and
    // reports().
    views::ScreenModels screenModels;
    views::HubScreens hubScreens;
    lessons::Pages pages;
    views::PageScreens pageScreens;
    views::ReportScreens reportScreens;
    lessons::Scoring scoring;
};

// The parameter is moved from at once, so the later initialisers read options_ and not options.
App::App(AppOptions options)
    : options_(std::move(options)),
      deployment_(deploymentFor(options_)),
      runtime_(std::make_unique<platform::qt::QtRuntime>(options_.dirs,
                                                         runtimeOptions(options_, deployment_))),
      catalogue_(deployment_.movieExtension),
      database_(runtime_->platform().files.inInstall(kDatabase),
                runtime_->platform().files.inStorage(kDatabase)),
      modules_(std::make_unique<Modules>(runtime_->platform(), catalogue_, deployment_, database_,
                                         options_.packLimits)) {
    // The runtime now points into modules_, which the destructor has to undo before the modules
    // go.
    runtime_->movies().setHost(&modules_->scoring);
    modules_->screenModels.exposeTo(runtime_->stage().engine());
    registerScripts();
}

// Defined here because the unique_ptr can delete Modules only where the type is complete. The host
// is cleared first, as scoring, which it points to, dies with the modules.
App::~App() {
    // The logic and the state it shares go before the runtime they use.
    runtime_->movies().setHost(nullptr);
    modules_.reset();
}

// This accessor and those after it cannot be inline in the header, where Modules is only declared.
shell::Navigation& App::navigation() {
    return modules_->navigation;
}
shell::Startup& App::startup() {
    return modules_->startup;
}
shell::MainMenu& App::mainMenu() {
    return modules_->mainMenu;
}
shell::SharedPacks& App::sharedPacks() {
    return modules_->sharedPacks;
}
content::Hubs& App::hubs() {
    return modules_->hubs;
}
content::LessonLibrary& App::lessonLibrary() {
    return modules_->library;
}
content::PackDownloads& App::downloads() {
    return modules_->downloads;
}
lessons::Player& App::player() {
    return modules_->player;
}
shell::CarouselPosition& App::carousel() {
    return modules_->carousel;
}
lessons::PlayerSession& App::session() {
    return modules_->session;
}

void App::registerScripts() {
    auto& stage = runtime_->platform().stage;
    Modules& m = *modules_;
    // A label the timeline lacks is traced and skipped, and the remaining scripts are still
    // registered.
    auto at = [&stage](const std::string& label, std::function<void()> script) {
        if (const auto position = stage.positionOf(label)) {
            stage.setScript(*position, std::move(script));
        } else {
            trace(kTag, "no timeline position carries the label " + label);
        }
    };
    // The screens with a `back` button: navigation wires it, then the screen's own set-up runs.
    auto withBack = [&m](std::function<void()> script) {
        // Nothing is wired at registration: the buttons are wired anew each time the script runs.
        return [&m, script = std::move(script)] {
            m.navigation.wireBackButtons();
            script();
        };
    };
    stage.setScript(1, [&m] { m.startup.setUpFirstScreen(); });
    stage.setScript(2, [&m] { m.startup.setUpSecondScreen(); });
    at("maina", [&m] { m.mainMenu.setUp(); });
    for (const auto& subject : catalogue_.subjects()) {
        // The label is copied into the script, which runs long after this loop's variable has
        // gone.
        at(subject.hubLabel, withBack([&m, label = subject.hubLabel] {
               m.hubs.setUp(label);
               m.hubScreens.shown(label);
           }));
    }
    for (const auto& page : catalogue_.pages()) {
        // Looked up directly and not through at(), because the position's number is needed to
        // reach the ones after it.
        const auto first = stage.positionOf(page.label);
        if (!first) {
            trace(kTag, "no timeline position carries the label " + page.label);
            continue;
        }
        for (int i = 1; i <= page.positions; ++i) {
            // Only the first position is found by label; the rest follow it consecutively. With
            // first at 40 and 3 positions, i runs 1 to 3 and the scripts go to 40, 41 and 42, each
            // passing its own 1-based i to the view.
            stage.setScript(*first + i - 1, withBack([&m, label = page.label, i] {
                m.pageScreens.shown(label, i);
            }));
        }
    }
    at("loader", withBack([&m] { m.player.setUpLoader(); }));
    at("karnameh", withBack([&m] { m.reportCard.setUpKarnameh(); }));
    for (const auto& report : catalogue_.reportSubjects()) {
        at(report.page, withBack([&m, label = report.page] {
               m.reportCard.setUpReportPage(label);
               m.reportScreens.shown(label);
           }));
    }
}

void App::start() {
    // Lesson packs whose extraction the last run did not live to finish.
    content::finishAllLeftoverLessons(runtime_->platform().files, catalogue_, deployment_);
    // Comes after the leftovers are dealt with, because position 1 carries the script that begins
    // the start-up.
    runtime_->platform().stage.gotoPositionAndStop(1);
}

}  // namespace miraty::app
