#pragma once
// The player screen's numbers from the player's own placements (lessons/placement.h), as the
// script player/placement.js that the player screen imports.
#include <string>

namespace miraty::screens {

std::string placementScript();

}  // namespace miraty::screens
