#include "qml_text.h"

#include <algorithm>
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

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb parse(const std::string& hex) {
    Rgb c;
    if (hex.size() == 7 && hex[0] == '#')
        std::sscanf(hex.c_str() + 1, "%2x%2x%2x", &c.r, &c.g, &c.b);
    return c;
}

std::string format(const Rgb& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Rgb& c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

}  // namespace

double contrastRatio(const std::string& a, const std::string& b) {
    const double la = luminance(parse(a)), lb = luminance(parse(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string darkenedForWhiteText(const std::string& color, double ratio) {
    const Rgb base = parse(color);
    for (int percent = 100; percent > 0; --percent) {
        const Rgb c{base.r * percent / 100, base.g * percent / 100, base.b * percent / 100};
        if (contrastRatio(format(c), "#ffffff") >= ratio)
            return format(c);
    }
    return "#000000";
}

}  // namespace miraty::screens
