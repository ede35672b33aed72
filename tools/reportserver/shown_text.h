#pragma once
// Text from outside (learner ids, names, classes) as the teachers' pages show it: HTML-escaped,
// and every character that could reorder or hide the characters around it (bidirectional
// controls such as U+202E, zero-width and other invisible characters, control characters) or
// bytes that are not UTF-8 shown as a visible code ("U+202E", "0xFF") instead of taking effect.
//   shownText("ab\u202Ecd", TextKind::Id, true)   -> ab<span class="mark">U+202E</span>cd
#include <string>

namespace miraty::reportserver {

enum class TextKind {
    Id,    // only printable ASCII stands as itself (a look-alike letter shows as its code)
    Name,  // any visible character; ZWNJ only between Arabic-script letters (the Persian
           // half-space of "علی‌رضا")
};

// True when text is well-formed UTF-8 (no overlong forms, surrogates or bytes above U+10FFFF).
bool validUtf8(const std::string& text);
// At most limit bytes of text, never cutting a character in two.
std::string cutToCharacters(const std::string& text, std::size_t limit);

// markup: HTML with the codes in a <span class="mark">; without: plain text, the codes in
// brackets ("[U+202E]"), for a <title> or an <option> (which escape it themselves).
std::string shownText(const std::string& text, TextKind kind, bool markup = true);

}  // namespace miraty::reportserver
