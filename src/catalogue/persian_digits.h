#pragma once
// Numbers as a Persian reader reads them: the Persian digits (U+06F0 to U+06F9) in UTF-8.
#include <cstdint>
#include <string>

namespace miraty::catalogue {

// "۴۰" for 40, "-۵" for -5.
std::string persianNumber(std::int64_t value);
// Every ASCII digit of text turned into its Persian digit; other characters as they are.
std::string persianDigits(const std::string& text);
// "۴۰٪" for 40 (the Arabic percent sign U+066A after the number).
std::string persianPercent(std::int64_t value);

}  // namespace miraty::catalogue
