#pragma once
// Screen navigation: showing a screen by its label and the back step, the one rule that every
// back button, the hardware back key and the delayed return after an exercise use to go one
// level up (lesson page -> hub -> main menu -> end of the app; report page -> report overview
// -> main menu; player -> the screen it was opened from).
#include <string>

#include "catalogue/catalogue.h"
#include "context/lesson_player.h"
#include "context/screens.h"
#include "platform/stage.h"
#include "platform/system.h"
#include "shell/carousel_position.h"

namespace miraty::shell {

class Navigation : public context::Screens {
  public:
    // The back step from a hub sets carousel; from a lesson page it shows the catalogue's hub of
    // that planet; from the player it leaves player and shows its back target; from the main
    // menu it ends the app (system).
    Navigation(platform::Stage& stage, platform::System& system,
               const catalogue::Catalogue& catalogue, CarouselPosition& carousel,
               context::LessonPlayer& player);

    // Shows the screen with that label and stays on it; its set-up script runs.
    void tarnsationfxto(const std::string& label) override;
    // Handler of every screen's `back` button: the back step with the current label.
    void back_Clicked();
    // Wires the shown screen's `back` buttons (`back`, the player's `panel_mc.back`) to
    // back_Clicked; every set-up script of a screen with one runs this.
    void wireBackButtons();
    // Application-wide key handler: the hardware back key is kept from the platform and runs
    // the back step with the current label; other keys are ignored.
    void onKey(platform::KeyEvent& event);
    // The back step for a label (see the table in navigation.cpp).
    void gotobacksatage(const std::string& label) override;
    // Leaves the player if it is shown, then shows "maina".
    void home_Clicked() override;

  private:
    void leavePlayerAndReturn();

    platform::Stage& stage_;
    platform::System& system_;
    const catalogue::Catalogue& catalogue_;
    CarouselPosition& carousel_;
    context::LessonPlayer& player_;
};

}  // namespace miraty::shell
