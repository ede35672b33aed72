/*
 * Formats coordinates as short decimal text for the QML writers.
 */
#include "qml_text.h"

#include <cmath>
#include <cstdio>

namespace miraty::screens {

std::string num(double value) {
    const double rounded = std::round(value * 100) / 100;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
    std::string text = buffer;
    // 540.80 becomes "540.8". For 12.00 the loop stops at the point, which is then dropped,
    // leaving "12".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

}  // namespace miraty::screens
