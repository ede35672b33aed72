/*
 * Writes the seek bar's track length as a QML script library, taking it from the player's own
 * constant so that both agree.
 */
#include "placement_script.h"

#include <sstream>

#include "lessons/placement.h"

namespace miraty::screens {

std::string placementScript() {
    std::ostringstream out;
    // The stream's default of 6 significant digits could round the length.
    out.precision(15);
    out << ".pragma library\n"
        << "// Written by miraty-screens from the player's placements.\n"
        << "// The seek bar's track: the knob `drag` slides from x = 0 to x = trackLength.\n"
        << "var trackLength = " << lessons::placement::kTrackLength << ";\n";
    return out.str();
}

}  // namespace miraty::screens
