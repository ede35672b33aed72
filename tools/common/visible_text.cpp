/*
 * Decodes text into code points that keep their original bytes, then judges each one together with
 * its neighbours. Joining the bytes of all decoded entries gives back the input, broken bytes
 * included, so a caller can still show what was refused. One unacceptable character makes the
 * whole text fail, while empty text passes.
 */
#include "common/visible_text.h"

namespace miraty::tools {
namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;

}  // namespace

std::vector<DecodedChar> decodeUtf8(const std::string& text) {
    std::vector<DecodedChar> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char b = byte(i);
        // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF; these
        // and stray continuation bytes get length 0.
        const int length = b < 0x80                ? 1
                           : b >= 0xC2 && b < 0xE0 ? 2
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xF0 && b < 0xF5 ? 4
                                                   : 0;
        // Masks off the length bits; each later byte adds six more. C3 A9 gives 3, then (3 << 6) |
        // 0x29 = 0xE9.
        char32_t code = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 7;
        // Tested before the loop reads ahead, so a sequence cut off at the end is refused without
        // reading past it.
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            ok = (byte(i + static_cast<std::size_t>(k)) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
        }
        // E0 80 AF has valid continuation bytes but decodes to 0x2F, below 0x800, and so is
        // refused as overlong.
        ok = ok && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
             !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
        if (!ok) {
            // Skipping a single byte lets decoding resume at the next one: E2 41 gives one bad
            // byte, then "A".
            out.push_back({kNotUtf8, text.substr(i, 1)});
            ++i;
        } else {
            out.push_back({code, text.substr(i, static_cast<std::size_t>(length))});
            i += static_cast<std::size_t>(length);
        }
    }
    return out;
}

bool arabicLetter(char32_t c) {
    // Whole ranges are accepted, so Arabic digits and vowel marks inside them count too.
    return (c >= 0x0620 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

bool hidingCharacter(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Both ends are inclusive. Tab and line breaks fall in the first range, so they count as
    // hiding.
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

bool visibleInName(const std::vector<DecodedChar>& chars, std::size_t i) {
    const char32_t c = chars[i].code;
    // Must come before the general test, whose 200B to 200F range would refuse this character
    // everywhere.
    if (c == kZeroWidthNonJoiner)
        return i > 0 && i + 1 < chars.size() && arabicLetter(chars[i - 1].code) &&
               arabicLetter(chars[i + 1].code);
    return c != kNotUtf8 && !hidingCharacter(c);
}

bool visibleText(const std::string& text) {
    const std::vector<DecodedChar> chars = decodeUtf8(text);
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (!visibleInName(chars, i))
            return false;
    return true;
}

}  // namespace miraty::tools
