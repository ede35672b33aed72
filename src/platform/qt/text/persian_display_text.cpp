/*
 * A painted QML item that maps stored text through a font table shared by all items and draws it
 * in visual order. displayText and spokenText both start from the mapped glyphs: the first wraps
 * them in direction marks, the second turns them back into reading order. paint takes the glyphs
 * from displayText, breaks them into lines with visualLines and draws them; the setters emit their
 * change signal and schedule a repaint.
 */
#include "platform/qt/text/persian_display_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QQmlEngine>

#include "platform/qt/text/persian_display_font.h"

namespace miraty::platform::qt {
namespace {

// The table every item reads through. Until registerType fills it the pointer is null, and the
// text methods then use the stored characters unchanged.
std::shared_ptr<const PersianDisplayFont>& mapping() {
    static std::shared_ptr<const PersianDisplayFont> font;
    return font;
}

}  // namespace

PersianDisplayText::PersianDisplayText(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(200, 40);
}

void PersianDisplayText::registerType(std::shared_ptr<const PersianDisplayFont> font) {
    // Replaced on every call, ahead of the check below, so a later call can swap the table
    // although the QML type is registered only once.
    mapping() = std::move(font);
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<PersianDisplayText>("Miraty", 1, 0, "PersianDisplayText");
}

void PersianDisplayText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
    update();
}

QString PersianDisplayText::displayText() const {
    QString glyphs = text_;
    if (const auto& font = mapping())
        glyphs = font->glyphs(text_);
    return QChar(0x202D) + glyphs + QChar(0x202C);
}

QString PersianDisplayText::spokenText() const {
    QString glyphs = text_;
    if (const auto& font = mapping())
        glyphs = font->glyphs(text_);
    return spokenTextOf(glyphs);
}

QString PersianDisplayText::spokenTextOf(const QString& glyphs) {
    const QString letters = glyphs.normalized(QString::NormalizationForm_KC);
    // Stored left to right: read from the right, but a run of digits or Latin letters
    // reads from its left.
    QString spoken;
    int i = static_cast<int>(letters.size()) - 1;
    const auto keepsOrder = [](QChar c) {
        return c.isDigit() || (c.unicode() < 0x80 && c.isLetter());
    };
    // With p, q and r standing for Persian letters, "r q 12 p" is walked from the right: p is
    // copied, then the run 12 is found from index 5 back to 4 and copied whole, then q and r
    // follow, giving "p 12 q r".
    while (i >= 0) {
        if (!keepsOrder(letters[i])) {
            spoken += letters[i--];
            continue;
        }
        int start = i;
        while (start > 0 && keepsOrder(letters[start - 1]))
            --start;
        spoken += letters.mid(start, i - start + 1);
        i = start - 1;
    }
    return spoken.simplified();
}

void PersianDisplayText::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void PersianDisplayText::setPixelSize(qreal size) {
    // A size of zero or less is ignored and the previous one stays.
    if (size == pixelSize_ || size <= 0)
        return;
    pixelSize_ = size;
    emit pixelSizeChanged();
    update();
}

void PersianDisplayText::setHorizontalAlignment(int alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    emit horizontalAlignmentChanged();
    update();
}

// Words are taken from the end of the list, and each further word goes in front of the line. If
// only two words fit, "d c b a" gives "b a" as the top line and "d c" below it. The first word of
// a line is taken without measuring, so the loop always advances; empty text gives one empty line.
QStringList PersianDisplayText::visualLines(const QString& glyphs, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    QStringList words = glyphs.split(QLatin1Char(' '));
    QStringList lines;
    while (!words.isEmpty()) {
        QString line = words.takeLast();
        while (!words.isEmpty() &&
               metrics.horizontalAdvance(words.last() + QLatin1Char(' ') + line) <= width)
            line = words.takeLast() + QLatin1Char(' ') + line;
        lines.append(line);
    }
    return lines;
}

void PersianDisplayText::paint(QPainter* painter) {
    QFont font("DejaVu Sans");
    font.setPixelSize(static_cast<int>(pixelSize_));
    painter->setFont(font);
    painter->setPen(color_);
    painter->setLayoutDirection(Qt::LeftToRight);
    // The mask keeps only the horizontal flags, so vertical bits in the property cannot conflict
    // with the centring added here.
    const int align = (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    // Each line is laid out left to right on its own (a line break ends the override).
    const QString shown = displayText();
    // The outer pair of marks is cut off before splitting, since it would otherwise end up inside
    // the first and last words; each line then gets its own pair.
    QStringList lines = visualLines(shown.mid(1, shown.size() - 2), font, width());
    for (QString& line : lines)
        line = QChar(0x202D) + line + QChar(0x202C);
    painter->drawText(QRectF(0, 0, width(), height()), align, lines.join(QLatin1Char('\n')));
}

}  // namespace miraty::platform::qt
