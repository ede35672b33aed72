/*
 * Turns stored text into the code points a display font draws, by way of a tab-separated table.
 * load() reads the file whole and hands it to parse(), which fills the map; glyphs() then decodes
 * UTF-8, sends each code point through glyph() and encodes the result again. Bad input raises no
 * error: unusable rows are passed over and malformed bytes become U+FFFD. One code point is put in
 * place of one, so order and number stay as decoded.
 */
#include "platform/persian_display_font.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace miraty::platform {
namespace {

std::optional<char32_t> codePoint(const std::string& field) {
    if (field.size() < 3 || field[0] != 'U' || field[1] != '+')
        return std::nullopt;
    // std::stoul throws when it finds no digits or the number does not fit; the catch turns both
    // into no value.
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(field.substr(2), &used, 16);
        // used counts the characters taken as digits: U+67Ez stops at 3 of 4 and is refused, not
        // read as U+067E.
        if (used != field.size() - 2 || value > 0x10FFFF)
            return std::nullopt;
        return static_cast<char32_t>(value);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size()) {  // not a lead byte, or cut short
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, fewer as the sequence grows. For D9
        // BE, extra is 1 and the mask 0x1F, which leaves 0x19; the next byte adds 0x3E, giving
        // 0x67E.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is given up, so characters right after a broken sequence survive:
            // E2 41 42 gives U+FFFD, then A and B.
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::optional<PersianDisplayFont> PersianDisplayFont::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no font, while one without usable rows gives an empty
    // font that changes nothing.
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

PersianDisplayFont PersianDisplayFont::parse(const std::string& table) {
    PersianDisplayFont font;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 3)
            continue;
        const auto stored = codePoint(fields[1]);
        const auto glyph = codePoint(fields[2]);
        // The first field is not used and fields past the third are ignored. When a stored code
        // point comes twice, the later row wins.
        if (stored && glyph)
            font.map_[*stored] = *glyph;
    }
    return font;
}

char32_t PersianDisplayFont::glyph(char32_t stored) const {
    auto it = map_.find(stored);
    return it == map_.end() ? stored : it->second;
}

std::string PersianDisplayFont::glyphs(const std::string& storedUtf8) const {
    std::u32string text = decodeUtf8(storedUtf8);
    for (char32_t& c : text)
        c = glyph(c);
    return encodeUtf8(text);
}

}  // namespace miraty::platform
