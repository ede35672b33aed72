#pragma once
// The QML of a lesson page: the item buttons of each position with the star displays of the
// exercises, the next and previous buttons, and `back`. A page of several positions declares
// `property int position` and builds only the items of the position it is shown at.
#include <string>

#include "catalogue/catalogue.h"

namespace miraty::screens {

std::string pageScreen(const catalogue::Subject& subject, const catalogue::Page& page);

// The caption of an item button: "فیلم ۱", "تمرین ۳", "آزمون ۱", "نماز صبح ۱".
std::string itemCaption(const catalogue::PageItem& item);

}  // namespace miraty::screens
