#pragma once
// QML type PersianDisplayText (import Miraty 1.0): `text` holds the stored message string; the
// item shows each stored character's glyph of the Persian display font, laid out left to
// right without bidi reordering, in DejaVu Sans.
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <memory>

namespace miraty::platform::qt {

class PersianDisplayFont;

class PersianDisplayText : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY textChanged)
    // The same words in Unicode Persian in reading order, for screen readers and speech.
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    // Qt.AlignLeft, Qt.AlignHCenter or Qt.AlignRight (default: right, as Persian text sits).
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)
  public:
    explicit PersianDisplayText(QQuickItem* parent = nullptr);

    // Registers the QML type once (module "Miraty" 1.0) with the glyph mapping it uses.
    static void registerType(std::shared_ptr<const PersianDisplayFont> font);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The glyphs shown, wrapped in LEFT-TO-RIGHT OVERRIDE ... POP DIRECTIONAL FORMATTING.
    QString displayText() const;
    QString spokenText() const;
    // The words of a stored text in Unicode Persian: each glyph its letter (presentation forms
    // undone), the visual order turned back into reading order; runs of digits and Latin
    // letters keep their own order.
    static QString spokenTextOf(const QString& glyphs);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal pixelSize() const { return pixelSize_; }
    void setPixelSize(qreal size);
    int horizontalAlignment() const { return alignment_; }
    void setHorizontalAlignment(int alignment);

    void paint(QPainter* painter) override;

    // The glyphs (visual order) broken into the lines shown, top first, each at most width wide
    // in font (a word wider than that stands alone): as the text reads from the right, the top
    // line takes the words at the right end of the visual order.
    static QStringList visualLines(const QString& glyphs, const QFont& font, qreal width);

  signals:
    void textChanged();
    void colorChanged();
    void pixelSizeChanged();
    void horizontalAlignmentChanged();

  private:
    QString text_;
    QColor color_ = Qt::black;
    qreal pixelSize_ = 24;
    int alignment_ = Qt::AlignRight;
};

}  // namespace miraty::platform::qt
