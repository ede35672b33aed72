/*
 * Reads a tab-separated table into a map from stored code points to glyph code points, then
 * translates single characters or whole strings through it. load only opens the file and leaves
 * the rows to parse, which passes over rows it cannot use, so a readable file always yields a
 * font, possibly with an empty map.
 */
#include "platform/qt/text/persian_display_font.h"

#include <QFile>
#include <QStringList>

namespace miraty::platform::qt {
namespace {

std::optional<char32_t> codePoint(const QString& field) {
    // At least one digit must follow "U+"; a field that is no hexadecimal number or lies above
    // 0x10FFFF gives nullopt, and parse drops its row.
    if (!field.startsWith(QLatin1String("U+")) || field.size() < 3)
        return std::nullopt;
    bool ok = false;
    const uint value = field.mid(2).toUInt(&ok, 16);
    if (!ok || value > 0x10FFFF)
        return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

std::optional<PersianDisplayFont> PersianDisplayFont::load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(QString::fromUtf8(file.readAll()));
}

PersianDisplayFont PersianDisplayFont::parse(const QString& table) {
    PersianDisplayFont font;
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            continue;
        const auto stored = codePoint(fields[1]);
        const auto glyph = codePoint(fields[2]);
        // When a stored character is listed twice, the later row wins.
        if (stored && glyph)
            font.map_[*stored] = *glyph;
    }
    return font;
}

char32_t PersianDisplayFont::glyph(char32_t stored) const {
    auto it = map_.find(stored);
    return it == map_.end() ? stored : it->second;
}

QString PersianDisplayFont::glyphs(const QString& stored) const {
    // Working on whole code points keeps a surrogate pair together as one lookup key.
    QList<uint> text = stored.toUcs4();
    for (uint& c : text)
        c = glyph(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()), text.size());
}

}  // namespace miraty::platform::qt
