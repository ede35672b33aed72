#include "shown_text.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "devserver/report_card.h"

namespace miraty::reportserver {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;

struct Decoded {
    char32_t code;  // kInvalid for a byte that does not start a well-formed sequence
    std::string bytes;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::vector<Decoded> decode(const std::string& text) {
    std::vector<Decoded> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char b = byte(i);
        const int length = b < 0x80                ? 1
                           : b >= 0xC2 && b < 0xE0 ? 2
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xF0 && b < 0xF5 ? 4
                                                   : 0;
        char32_t code = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 7;
        bool ok = length > 0 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        ok = ok && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
             !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
        if (!ok) {
            out.push_back({kInvalid, text.substr(i, 1)});
            ++i;
        } else {
            out.push_back({code, text.substr(i, static_cast<std::size_t>(length))});
            i += static_cast<std::size_t>(length);
        }
    }
    return out;
}

bool arabicLetter(char32_t c) {
    return (c >= 0x0620 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// Characters that draw nothing or change how their neighbours are drawn.
bool hiding(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static const Range ranges[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
        {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
        {0x200B, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

std::string code(const Decoded& d) {
    char text[16];
    if (d.code == kInvalid)
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(d.bytes[0]));
    else
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(d.code));
    return text;
}

}  // namespace

bool validUtf8(const std::string& text) {
    for (const Decoded& d : decode(text))
        if (d.code == kInvalid)
            return false;
    return true;
}

std::string cutToCharacters(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;  // text[end] continues the character before it
    return text.substr(0, end);
}

std::string shownText(const std::string& text, TextKind kind, bool markup) {
    const std::vector<Decoded> chars = decode(text);
    std::string out, plain;
    const auto flush = [&] {
        out += markup ? devserver::htmlEscape(plain) : plain;
        plain.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].code;
        bool shown = kind == TextKind::Id ? c >= 0x20 && c < 0x7F : c != kInvalid && !hiding(c);
        if (kind == TextKind::Name && c == kZeroWidthNonJoiner)
            shown = i > 0 && i + 1 < chars.size() && arabicLetter(chars[i - 1].code) &&
                    arabicLetter(chars[i + 1].code);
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
