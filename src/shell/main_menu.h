#pragma once
// The main menu "maina": the carousel of the planets, one per subject of the catalogue (one per
// screen width, moved by swipes or the chevrons beside it and eased towards the carousel index),
// the report card button,
// four links to the content server's information pages and the exit button. Planets, report card
// and links do nothing while the readiness gate is closed.
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "context/screens.h"
#include "platform/event_loop.h"
#include "platform/network.h"
#include "platform/stage.h"
#include "progress/database.h"
#include "progress/report_card.h"
#include "shell/carousel_position.h"
#include "shell/shared_packs.h"
#include "shell/startup.h"

namespace miraty::shell {

// A release this far or farther to the side of its press is a drag, not a tap.
inline constexpr double kTapSlopPx = 10.0;
// Each display update covers this part of the remaining distance to the carousel index.
inline constexpr double kEasing = 0.2;
// A step of the easing smaller than this is not seen: the strip counts as still, and display
// updates may pause until the carousel index changes.
inline constexpr double kStillStepPx = 1e-3;

class MainMenu {
  public:
    // The planets are the catalogue's subjects and the strip eases towards carousel; the links
    // open the deployment's content server in the browser (network). The splash removal and
    // the exit button are the start-up's, the readiness gate and the shared-pack rules the
    // shared packs', the report button computes the report card and shows it through screens.
    MainMenu(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
             const catalogue::Catalogue& catalogue, const catalogue::Deployment& deployment,
             CarouselPosition& carousel, progress::Database& database, Startup& startup,
             SharedPacks& sharedPacks, progress::ReportCard& reportCard, context::Screens& screens);

    // Set-up script of "maina", each time it is shown.
    void setUp();
    // Takes the carousel down: removes the holder, detaches the easing and the swipes.
    void takeDownCarousel();

    void karnameh_Clicked();
    void friendbt_Clicked();
    void helpbt_Clicked();
    void sokhanbt_Clicked();
    void aboutbt_Clicked();

    // Per display update: moves the strip one fifth of the way towards the carousel index.
    void loop();
    // Whether loop() would move the strip by a step that can be seen.
    bool loopHasWork() const;
    // Swipe with horizontal direction +1 (towards the right), -1 or 0.
    void onSwipe(int direction);
    void planetdown(const platform::PointerEvent& event);
    void planetclicked(int planet, const platform::PointerEvent& event);

    // The strip's horizontal scroll offset.
    double currentX() const { return currentX_; }

  private:
    void wireButtons();
    void wireButton(const std::string& name, void (MainMenu::*handler)());
    // A chevron moves the carousel as a swipe in direction does.
    void wireChevron(const std::string& name, int direction);
    // Puts up the strip of planets and the easing and swipe handlers that move it.
    void showCarousel();
    void openPage(const std::string& path);
    bool gateOpen() const;

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    platform::Network& network_;
    const catalogue::Catalogue& catalogue_;
    const catalogue::Deployment& deployment_;
    CarouselPosition& carousel_;
    progress::Database& database_;
    Startup& startup_;
    SharedPacks& sharedPacks_;
    progress::ReportCard& reportCard_;
    context::Screens& screens_;
    platform::ContainerPtr holder_;
    double currentX_ = 0;
    std::optional<platform::Rect> windowShown_;  // the window loop() last set
    double xmouse_ = 0;
};

}  // namespace miraty::shell
