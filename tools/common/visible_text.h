#pragma once
// What a piece of text from outside shows: strict UTF-8 decoding, and the characters that draw
// nothing or change how their neighbours are drawn (controls, bidirectional marks and
// overrides such as U+202E, zero-width and other invisible characters). Shared by the tools
// that refuse such text (provisioning, the roster) and the pages that show it marked.
#include <string>
#include <vector>

namespace miraty::tools {

inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

struct DecodedChar {
    char32_t code;  // kNotUtf8 for a byte that does not start a well-formed sequence
    std::string bytes;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::vector<DecodedChar> decodeUtf8(const std::string& text);
bool arabicLetter(char32_t c);
bool hidingCharacter(char32_t c);
// Whether the character at i of chars stands as itself in a name: it is UTF-8 and hides
// nothing; a zero-width non-joiner only between two Arabic-script letters (Persian's
// half-space, as in "علی‌رضا").
bool visibleInName(const std::vector<DecodedChar>& chars, std::size_t i);
// Whether every character of text is visible in a name.
bool visibleText(const std::string& text);

}  // namespace miraty::tools
