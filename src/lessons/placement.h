#pragma once
// Where the player puts things on the screen "loader", in stage units. The one home of these
// numbers: the player and scoring place with them, and the screens generator writes the seek
// bar's track length into the player screen's script (player/placement.js).
#include "platform/item.h"

namespace miraty::lessons::placement {

struct MoviePlace {
    double scaleX;
    double scaleY;
    double x;
    double y;
};

// Lesson and exercise movies, and the encouragement shown over an answered exercise.
inline constexpr MoviePlace kLessonMovie{1.2, 1.2, 20, 0};
// Prayer movies (test ids starting with "h").
inline constexpr MoviePlace kPrayerMovie{0.9, 1, -25, 0};

inline void place(platform::Item& movie, const MoviePlace& at) {
    movie.setScale(at.scaleX, at.scaleY);
    movie.setX(at.x);
    movie.setY(at.y);
}

// The seek bar's track in its own coordinates: the knob runs from x = 0 to this.
inline constexpr double kTrackLength = 722.1;

// Heights of the control panel and of the standalone back button, with and without the seek
// bar; the panel is lowered to kPanelLowered by its up/down toggle.
inline constexpr double kPanelRaised = 540.8;
inline constexpr double kPanelLowered = 610.8;
inline constexpr double kPanelWithoutSeekBar = 650.8;
inline constexpr double kBackWithSeekBar = -90;
inline constexpr double kBackWithoutSeekBar = 18;

}  // namespace miraty::lessons::placement
