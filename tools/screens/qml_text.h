#pragma once
// Small helpers for writing QML text: quoted strings, numbers, Persian digits, and the planets'
// colours of the catalogue's layout rules.
#include <string>

#include "catalogue/screen_layout.h"
#include "common/script_text.h"

namespace miraty::screens {

using tools::persianDigits;
using tools::quoted;

// Decimal text of a coordinate, at most two fraction digits ("540.8", "12").
std::string num(double value);

using catalogue::planetColor;
using catalogue::planetTint;

}  // namespace miraty::screens
