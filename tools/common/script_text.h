#pragma once
// Pieces of generated QML and JavaScript text.
#include <string>

namespace miraty::tools {

// A QML/JavaScript string literal: quotes and backslashes escaped, line breaks as "\n".
inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A decimal number with Persian digits ("12" -> "۱۲").
inline std::string persianDigits(int number) {
    static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    for (char c : std::to_string(number))
        out += c == '-' ? std::string("-") : std::string(digits[c - '0']);
    return out;
}

}  // namespace miraty::tools
