#include "qml_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace miraty::screens {

std::string num(double value) {
    const double rounded = std::round(value * 100) / 100;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
    std::string text = buffer;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

namespace {
constexpr std::array<const char*, 8> kColors = {"#2e9e5b", "#f08a24", "#9b59b6", "#6c7ae0",
                                                "#15a38c", "#e5533d", "#3a8fd9", "#e0478f"};
constexpr std::array<const char*, 8> kTints = {"#e3f5ea", "#fdebd8", "#f1e4f6", "#e6e8fb",
                                               "#dcf4ef", "#fbe3de", "#e0edfa", "#fbe1ee"};
}  // namespace

std::string planetColor(int planet) {
    return planet >= 1 && planet <= 8 ? kColors[planet - 1] : "#2f86d6";
}

std::string planetTint(int planet) {
    return planet >= 1 && planet <= 8 ? kTints[planet - 1] : "#eef3f8";
}

}  // namespace miraty::screens
