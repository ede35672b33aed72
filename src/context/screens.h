#pragma once
// Moving between screens by label, as every subsystem asks the shell for it (the shell's
// navigation implements it).
#include <string>

namespace miraty::context {

class Screens {
  public:
    virtual ~Screens() = default;
    // Shows the screen with that label and stays on it; its set-up script runs.
    virtual void tarnsationfxto(const std::string& label) = 0;
    // The back step for a label: one level up from it.
    virtual void gotobacksatage(const std::string& label) = 0;
    // Leaves the player if it is shown, then shows the main menu.
    virtual void home_Clicked() = 0;
};

}  // namespace miraty::context
