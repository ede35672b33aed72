#pragma once
// Small helpers for writing QML text: quoted strings, numbers, Persian digits and the colours
// of the eight planets.
#include <string>

#include "common/script_text.h"

namespace miraty::screens {

using tools::persianDigits;
using tools::quoted;

// Decimal text of a coordinate, at most two fraction digits ("540.8", "12").
std::string num(double value);

// The colour of a planet (1..8) and a light tint of it for backgrounds.
std::string planetColor(int planet);
std::string planetTint(int planet);

// Contrast ratio of two "#rrggbb" colours, from their relative luminance (1 to 21).
double contrastRatio(const std::string& a, const std::string& b);
// The colour ("#rrggbb"), darkened as far as needed for white text on it to have at least
// the given contrast ratio.
std::string darkenedForWhiteText(const std::string& color, double ratio);

}  // namespace miraty::screens
