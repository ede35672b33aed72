#pragma once
// The QML of a subject hub: per lesson its button with the download and progress markers
// (authored hidden) on top, the science poems on the science hub, `back` and `msg_box`.
#include <string>

#include "catalogue/catalogue.h"

namespace miraty::screens {

std::string hubScreen(const catalogue::Subject& subject);

}  // namespace miraty::screens
