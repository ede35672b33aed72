/*
 * Replaces characters that must not take effect with readable codes, and checks or shortens UTF-8
 * text. validUtf8 and shownText rely on tools::decodeUtf8 marking bad bytes as kNotUtf8, while
 * cutToCharacters looks at raw bytes.
 */
#include "shown_text.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/visible_text.h"
#include "devserver/report_card.h"

namespace miraty::reportserver {
namespace {

using tools::DecodedChar;
using tools::kNotUtf8;

// The cast to unsigned char keeps a byte such as 0xFF from being sign-extended and printed as
// FFFFFFFF.
std::string code(const DecodedChar& d) {
    char text[16];
    if (d.code == kNotUtf8)
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(d.bytes[0]));
    else
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(d.code));
    return text;
}

}  // namespace

bool validUtf8(const std::string& text) {
    for (const DecodedChar& d : tools::decodeUtf8(text))
        if (d.code == kNotUtf8)
            return false;
    return true;
}

std::string cutToCharacters(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character. With two two-byte letters and a limit of 3,
    // text[3] is one, so the cut moves back to 2.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;  // text[end] continues the character before it
    return text.substr(0, end);
}

std::string shownText(const std::string& text, TextKind kind, bool markup) {
    const std::vector<DecodedChar> chars = tools::decodeUtf8(text);
    std::string out, plain;
    // Visible characters gather in plain so that escaping touches them but not the span tags;
    // flush has to run before each code and once at the end to keep the order.
    const auto flush = [&] {
        out += markup ? devserver::htmlEscape(plain) : plain;
        plain.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].code;
        const bool shown =
            kind == TextKind::Id ? c >= 0x20 && c < 0x7F : tools::visibleInName(chars, i);
        if (shown) {
            plain += chars[i].bytes;
            continue;
        }
        flush();
        out += markup ? "<span class=\"mark\">" + code(chars[i]) + "</span>"
                      : "[" + code(chars[i]) + "]";
    }
    flush();
    return out;
}

}  // namespace miraty::reportserver
