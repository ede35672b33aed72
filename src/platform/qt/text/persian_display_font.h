#pragma once
// The Persian display font: the on-screen message texts are stored in visual (left-to-right)
// order, one character per shaped Persian glyph. The mapping from stored characters to glyph
// code points is read from a table file (the app's built-in
// ":/miraty/fonts/persian-display-font.tsv"); characters not listed stand for themselves.
#include <QString>
#include <map>
#include <optional>
#include <string>

namespace miraty::platform::qt {

class PersianDisplayFont {
  public:
    // Reads the table (lines "stored<TAB>U+XXXX<TAB>U+YYYY<TAB>name", '#' comments);
    // nullopt when the file cannot be read.
    static std::optional<PersianDisplayFont> load(const std::string& path);
    static PersianDisplayFont parse(const QString& table);

    // The glyph of one stored character (code point), itself when not listed.
    char32_t glyph(char32_t stored) const;
    // The glyphs of a stored text, in the same (visual) order.
    QString glyphs(const QString& stored) const;
    std::size_t size() const { return map_.size(); }

    bool operator==(const PersianDisplayFont&) const = default;

  private:
    std::map<char32_t, char32_t> map_;
};

}  // namespace miraty::platform::qt
