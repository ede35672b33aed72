/*
 * Builds the main menu each time it is shown and turns presses, swipes and button clicks into
 * screen changes or browser pages. setUp wires the buttons, opens the database, lets the shared
 * packs check and fetch themselves and puts up the strip of planets. Swipes and chevrons only
 * change the shared carousel index; loop then eases the strip's window towards it, update by
 * update. Leaving for a hub or the report card goes through the readiness gate first and takes the
 * carousel down before the screen changes.
 */
#include "shell/main_menu.h"

#include <cmath>

#include "platform/message_box.h"
#include "platform/trace.h"

namespace miraty::shell {

namespace {
constexpr const char* kTag = "shell";
// These two names attach the easing and the swipe handler and detach them again in
// takeDownCarousel, so both places must use the same text.
constexpr const char* kLoop = "loop";
constexpr const char* kSwipe = "onSwipe";
}  // namespace

MainMenu::MainMenu(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
                   const catalogue::Catalogue& catalogue, const catalogue::Deployment& deployment,
                   CarouselPosition& carousel, progress::Database& database, Startup& startup,
                   SharedPacks& sharedPacks, progress::ReportCard& reportCard,
                   context::Screens& screens)
    : stage_(stage),
      loop_(loop),
      network_(network),
      catalogue_(catalogue),
      deployment_(deployment),
      carousel_(carousel),
      database_(database),
      startup_(startup),
      sharedPacks_(sharedPacks),
      reportCard_(reportCard),
      screens_(screens) {}

void MainMenu::setUp() {
    // Once the start-up's pictures are off the screen for good the handler goes: each look for
    // them walks the whole screen by name, on every display update a movie or an easing makes.
    loop_.attachDisplayUpdate(
        "removeBgLoader",
        [this] {
            startup_.removeBgLoader();
            if (startup_.splashGone())
                loop_.detachDisplayUpdate("removeBgLoader");
        },
        [this] { return startup_.removeBgLoaderHasWork(); });
    stage_.stop();
    // The strip starts at the first planet and eases to the kept index: with index 3 it slides
    // past three planets.
    currentX_ = 0;
    // With no window recorded, loopHasWork reports work until loop has set the new holder's first
    // window, even when the index is 0.
    windowShown_.reset();
    wireButtons();

    // Must come before the keptScores test, which counts what is left after this call's own retry.
    database_.initdb();
    // initdb wrote the scores kept after failed writes again; any still kept failed twice.
    if (database_.keptScores() > 0)
        platform::flashMsg(stage_, loop_, progress::kScoreNotSavedMessage);

    // A main menu shown again while its carousel is still up (shown from itself) gets one
    // carousel, not two stacked.
    if (holder_ && holder_->onScreen())
        holder_->remove();
    holder_ = stage_.createContainer();

    network_.onNetworkChange("onNetworkChange", [this] { sharedPacks_.onNetworkChange(); });
    // The order matters: a damaged pack is taken back first, so the rule after it finds the folder
    // missing and fetches it; archives already in storage are unpacked last.
    sharedPacks_.checkInstalledPacks();
    sharedPacks_.applySharedPackRule();
    sharedPacks_.finishLeftoverArchive();
    showCarousel();
}

void MainMenu::wireButtons() {
    wireButton("karnameh", &MainMenu::karnameh_Clicked);
    wireButton("friendbt", &MainMenu::friendbt_Clicked);
    wireButton("helpbt", &MainMenu::helpbt_Clicked);
    wireButton("sokhanbt", &MainMenu::sokhanbt_Clicked);
    wireButton("aboutbt", &MainMenu::aboutbt_Clicked);
    // The left chevron acts as a swipe to the right, so it goes to the previous planet.
    wireChevron("chevron_left", +1);
    wireChevron("chevron_right", -1);
    if (auto exit = stage_.item("exit_app")) {
        exit->onClick("exitApp", [this](const platform::PointerEvent&) { startup_.exitApp(); });
    }
}

void MainMenu::showCarousel() {
    const double w = stage_.width();
    const double h = stage_.height();
    const int planets = static_cast<int>(catalogue_.subjects().size());
    for (int n = 1; n <= planets; ++n) {
        // Each planet's library clip is named like its subject's hub ("PLANET5").
        const catalogue::Subject* subject = catalogue_.subjectByPlanet(n);
        auto planet = subject ? stage_.createLibraryClip(subject->hubLabel) : nullptr;
        // A planet without a subject or clip leaves its screen width empty; the others keep their
        // places because these come from n.
        if (!planet)
            continue;
        // Centres planet n in its own screen width: with w = 1000 planet 3 sits at 2500, the
        // middle of the window from 2000 that index 2 eases to.
        holder_->addChild(planet, w * (n - 1) + w / 2, h / 2);
        planet->onPress("planetdown", [this](const platform::PointerEvent& e) { planetdown(e); });
        planet->onRelease("planetclicked",
                          [this, n](const platform::PointerEvent& e) { planetclicked(n, e); });
    }

    loop_.attachDisplayUpdate(
        kLoop, [this] { loop(); }, [this] { return loopHasWork(); });
    stage_.onSwipe(kSwipe, [this](int direction) { onSwipe(direction); });
}

void MainMenu::wireButton(const std::string& name, void (MainMenu::*handler)()) {
    if (auto button = stage_.item(name)) {
        button->onClick(name + "_Clicked",
                        [this, handler](const platform::PointerEvent&) { (this->*handler)(); });
    }
}

void MainMenu::wireChevron(const std::string& name, int direction) {
    if (auto chevron = stage_.item(name)) {
        chevron->onClick(name + "_Clicked",
                         [this, direction](const platform::PointerEvent&) { onSwipe(direction); });
    }
}

// Can be called with no carousel up. Resetting the holder also makes loop and loopHasWork do
// nothing until showCarousel runs on a new one.
void MainMenu::takeDownCarousel() {
    loop_.detachDisplayUpdate(kLoop);
    stage_.detachSwipe(kSwipe);
    if (holder_)
        holder_->remove();
    holder_.reset();
}

bool MainMenu::gateOpen() const {
    return sharedPacks_.readinessGate();
}

// --- carousel ---

void MainMenu::loop() {
    const double w = stage_.width();
    const double h = stage_.height();
    // With w = 1000 and the index going from 0 to 1 the offset runs 200, 360, 488 and so on, each
    // step smaller than the last.
    currentX_ = currentX_ + (carousel_.index * w - currentX_) * kEasing;
    if (holder_) {
        windowShown_ = platform::Rect{currentX_, 0, w, h};
        holder_->setWindow(*windowShown_);
    }
}

bool MainMenu::loopHasWork() const {
    if (!holder_)
        return false;
    const double w = stage_.width();
    const double h = stage_.height();
    const platform::Rect& shown = windowShown_.value_or(platform::Rect{-1, -1, -1, -1});
    // Also catches a stage that changed size while the strip stood still.
    if (shown.x != currentX_ || shown.y != 0 || shown.width != w || shown.height != h)
        return true;
    // With an easing of 0.2 and a limit of 0.001 the strip counts as still once it is less than
    // 0.005 px from its target.
    return std::abs((carousel_.index * w - currentX_) * kEasing) >= kStillStepPx;
}

// The index stays between 0 and the last subject. At either end, or with direction 0, it does not
// change, but the sound and the name of the planet in front are still played.
void MainMenu::onSwipe(int direction) {
    int& index = carousel_.index;
    if (direction == 1 && index > 0) {
        --index;
    } else if (direction == -1 && index < static_cast<int>(catalogue_.subjects().size()) - 1) {
        ++index;
    }
    // Sounds and planets count from 1, the index from 0: index 0 plays "vp1".
    stage_.playLibrarySound("vp" + std::to_string(index + 1));
    // the planet in front says its subject
    const catalogue::Subject* subject = catalogue_.subjectByPlanet(index + 1);
    if (platform::Speech* speech = stage_.speech(); speech && subject)
        speech->say(subject->persianName);
}

void MainMenu::planetdown(const platform::PointerEvent& event) {
    xmouse_ = event.stageX;
}

void MainMenu::planetclicked(int planet, const platform::PointerEvent& event) {
    // Compares with the press kept by planetdown: pressed at 300, a release at 309 opens the hub,
    // one at 310 does not.
    if (!gateOpen() || std::abs(event.stageX - xmouse_) >= kTapSlopPx)
        return;
    const catalogue::Subject* subject = catalogue_.subjectByPlanet(planet);
    if (!subject)
        return;
    const std::string label = subject->hubLabel;
    takeDownCarousel();
    trace(kTag, label);
    stage_.gotoAndStop(label);
}

// --- buttons ---

void MainMenu::karnameh_Clicked() {
    // Runs before the gate is asked, so the report card is computed even when its screen is not
    // shown.
    reportCard_.calkarnameh();
    if (!gateOpen())
        return;
    takeDownCarousel();
    screens_.tarnsationfxto("karnameh");
}

void MainMenu::openPage(const std::string& path) {
    if (!gateOpen() || deployment_.contentServer.empty())
        return;
    // The path brings its own leading slash; nothing is put between it and the server.
    network_.openInBrowser(deployment_.contentServer + path);
}

void MainMenu::friendbt_Clicked() {
    openPage("/panel/friend");
}
void MainMenu::helpbt_Clicked() {
    openPage("/panel/help");
}
void MainMenu::sokhanbt_Clicked() {
    openPage("/panel/sokhan");
}
void MainMenu::aboutbt_Clicked() {
    openPage("/panel/about");
}

}  // namespace miraty::shell
