#pragma once
// Small helpers for writing QML text: quoted strings, numbers, Persian digits and the colours
// of the eight planets.
#include <string>

namespace miraty::screens {

// A QML/JavaScript string literal with quotes and backslashes escaped.
std::string quoted(const std::string& text);

// A decimal number with Persian digits ("۱۲").
std::string persianNumber(int number);

// Decimal text of a coordinate, at most two fraction digits ("540.8", "12").
std::string num(double value);

// The colour of a planet (1..8) and a light tint of it for backgrounds.
std::string planetColor(int planet);
std::string planetTint(int planet);

}  // namespace miraty::screens
