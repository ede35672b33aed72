#pragma once
// Representative state for a screen drawn by the render check: the numbered states, markers,
// progress bars and texts that the app sets while it runs, spread over the screen's items so
// that every kind of state shows somewhere (each star frame, markers shown and hidden, report
// rows marked, the carousel, a movie in the player).
#include <string>

#include "platform/movie.h"

#include "platform/qt/qt_runtime.h"

namespace miraty::render {

class ScreenStates {
  public:
    // The carousel shows planetCount planets (one per subject).
    ScreenStates(platform::qt::QtRuntime& runtime, std::string movieFile, int planetCount)
        : runtime_(runtime), movieFile_(std::move(movieFile)), planetCount_(planetCount) {}
    ~ScreenStates() { clear(); }

    enum class Variant {
        Usual,
        PanelLowered,  // the player with its panel lowered by its toggle
    };
    // Gives the shown screen its representative state. Answers false when a part of it could
    // not be set up (the reason is printed).
    bool apply(Variant variant = Variant::Usual);
    // Takes off what apply() put above the screen (carousel, movie).
    void clear();

  private:
    void mainMenu();
    bool player(Variant variant);

    platform::qt::QtRuntime& runtime_;
    std::string movieFile_;
    int planetCount_;
    platform::ContainerPtr holder_;
    platform::MovieDisplayPtr display_;
    platform::ItemPtr panel_;
    platform::ItemPtr back_;
};

}  // namespace miraty::render
