/*
 * Turns ASCII digits into Persian ones byte by byte; the number and percent forms build on that
 * conversion.
 */
#include "catalogue/persian_digits.h"

namespace miraty::catalogue {

std::string persianDigits(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c < '0' || c > '9') {
            out += c;
            continue;
        }
        // U+06F0 + d is 0xDB 0xB0+d in UTF-8
        out += static_cast<char>(0xDB);
        // For '7' this is 0xB0 + 7 = 0xB7, giving the bytes DB B7.
        out += static_cast<char>(0xB0 + (c - '0'));
    }
    return out;
}

std::string persianNumber(std::int64_t value) {
    return persianDigits(std::to_string(value));
}

std::string persianPercent(std::int64_t value) {
    return persianNumber(value) + "\xD9\xAA";
}

}  // namespace miraty::catalogue
