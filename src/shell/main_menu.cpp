#include "shell/main_menu.h"

#include <cmath>

#include "platform/trace.h"

namespace miraty::shell {

namespace {
constexpr const char* kTag = "shell";
constexpr const char* kLoop = "loop";
constexpr const char* kSwipe = "onSwipe";
}  // namespace

MainMenu::MainMenu(context::Context& ctx, progress::Database& database, Startup& startup,
                   SharedPacks& sharedPacks, progress::ReportCard& reportCard,
                   context::Screens& screens)
    : ctx_(ctx),
      database_(database),
      startup_(startup),
      sharedPacks_(sharedPacks),
      reportCard_(reportCard),
      screens_(screens) {}

void MainMenu::setUp() {
    auto& p = ctx_.platform;
    p.loop.attachDisplayUpdate(
        "removeBgLoader", [this] { startup_.removeBgLoader(); },
        [this] { return startup_.removeBgLoaderHasWork(); });
    p.stage.stop();
    currentX_ = 0;
    windowShown_.reset();

    wireButton("karnameh", &MainMenu::karnameh_Clicked);
    wireButton("friendbt", &MainMenu::friendbt_Clicked);
    wireButton("helpbt", &MainMenu::helpbt_Clicked);
    wireButton("sokhanbt", &MainMenu::sokhanbt_Clicked);
    wireButton("aboutbt", &MainMenu::aboutbt_Clicked);
    wireChevron("chevron_left", +1);
    wireChevron("chevron_right", -1);
    if (auto exit = p.stage.item("exit_app")) {
        exit->onClick("exitApp", [this](const platform::PointerEvent&) { startup_.exitApp(); });
    }

    database_.initdb();

    // A main menu shown again while its carousel is still up (shown from itself) gets one
    // carousel, not two stacked.
    if (holder_ && holder_->onScreen())
        holder_->remove();
    holder_ = p.stage.createContainer();

    p.network.onNetworkChange("onNetworkChange", [this] { sharedPacks_.onNetworkChange(); });
    sharedPacks_.applySharedPackRule();
    sharedPacks_.finishLeftoverArchive();

    const double w = p.stage.width();
    const double h = p.stage.height();
    for (int n = 1; n <= kPlanetCount; ++n) {
        // Each planet's library clip is named like its subject's hub ("PLANET5").
        const catalogue::Subject* subject = ctx_.catalogue.subjectByPlanet(n);
        auto planet = subject ? p.stage.createLibraryClip(subject->hubLabel) : nullptr;
        if (!planet)
            continue;
        holder_->addChild(planet, w * (n - 1) + w / 2, h / 2);
        planet->onPress("planetdown", [this](const platform::PointerEvent& e) { planetdown(e); });
        planet->onRelease("planetclicked",
                          [this, n](const platform::PointerEvent& e) { planetclicked(n, e); });
    }

    p.loop.attachDisplayUpdate(
        kLoop, [this] { loop(); }, [this] { return loopHasWork(); });
    p.stage.onSwipe(kSwipe, [this](int direction) { onSwipe(direction); });
}

void MainMenu::wireButton(const std::string& name, void (MainMenu::*handler)()) {
    if (auto button = ctx_.platform.stage.item(name)) {
        button->onClick(name + "_Clicked",
                        [this, handler](const platform::PointerEvent&) { (this->*handler)(); });
    }
}

void MainMenu::wireChevron(const std::string& name, int direction) {
    if (auto chevron = ctx_.platform.stage.item(name)) {
        chevron->onClick(name + "_Clicked",
                         [this, direction](const platform::PointerEvent&) { onSwipe(direction); });
    }
}

void MainMenu::takeDownCarousel() {
    ctx_.platform.loop.detachDisplayUpdate(kLoop);
    ctx_.platform.stage.detachSwipe(kSwipe);
    if (holder_)
        holder_->remove();
    holder_.reset();
}

bool MainMenu::gateOpen() const {
    return sharedPacks_.readinessGate();
}

// --- carousel ---

void MainMenu::loop() {
    const double w = ctx_.platform.stage.width();
    const double h = ctx_.platform.stage.height();
    currentX_ = currentX_ + (ctx_.state.index * w - currentX_) * kEasing;
    if (holder_) {
        windowShown_ = platform::Rect{currentX_, 0, w, h};
        holder_->setWindow(*windowShown_);
    }
}

bool MainMenu::loopHasWork() const {
    if (!holder_)
        return false;
    const double w = ctx_.platform.stage.width();
    const double h = ctx_.platform.stage.height();
    const platform::Rect& shown = windowShown_.value_or(platform::Rect{-1, -1, -1, -1});
    if (shown.x != currentX_ || shown.y != 0 || shown.width != w || shown.height != h)
        return true;
    return std::abs((ctx_.state.index * w - currentX_) * kEasing) >= kStillStepPx;
}

void MainMenu::onSwipe(int direction) {
    auto& index = ctx_.state.index;
    if (direction == 1 && index > 0) {
        --index;
    } else if (direction == -1 && index < kPlanetCount - 1) {
        ++index;
    }
    ctx_.platform.stage.playLibrarySound("vp" + std::to_string(index + 1));
}

void MainMenu::planetdown(const platform::PointerEvent& event) {
    xmouse_ = event.stageX;
}

void MainMenu::planetclicked(int planet, const platform::PointerEvent& event) {
    if (!gateOpen() || std::abs(event.stageX - xmouse_) >= kTapSlopPx)
        return;
    const catalogue::Subject* subject = ctx_.catalogue.subjectByPlanet(planet);
    if (!subject)
        return;
    const std::string label = subject->hubLabel;
    takeDownCarousel();
    trace(kTag, label);
    ctx_.platform.stage.gotoAndStop(label);
}

// --- buttons ---

void MainMenu::karnameh_Clicked() {
    reportCard_.calkarnameh();
    if (!gateOpen())
        return;
    takeDownCarousel();
    screens_.tarnsationfxto("karnameh");
}

void MainMenu::openPage(const std::string& path) {
    if (!gateOpen() || ctx_.deployment.contentServer.empty())
        return;
    ctx_.platform.network.openInBrowser(ctx_.deployment.contentServer + path);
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
