// Paints the default start-up banner: a sunny sky over green hills with the eight planets in
// an arc and the app's name, 1280 × 720, saved as JPEG.
//   miraty-paint-banner <file.jpg> <font.ttf> [<bold font.ttf>]
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

void paintSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor("#7cc8ff"));
    sky.setColorAt(1, QColor("#d9f1ff"));
    p.fillRect(QRect(0, 0, 1280, 720), sky);

    // the sun with its rays
    p.setPen(QPen(QColor("#ffd23f"), 10, Qt::SolidLine, Qt::RoundCap));
    // Twelve rays stand 30 degrees apart, from 95 to 130 pixels off the centre. The round caps of
    // the 10 pixel pen add 5 at each end, so a gap of 15 is left to the disc of radius 75.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        p.drawLine(QPointF(1120 + 95 * std::cos(a), 130 + 95 * std::sin(a)),
                   QPointF(1120 + 130 * std::cos(a), 130 + 130 * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ffc61a"));
    p.drawEllipse(QPointF(1120, 130), 75, 75);

    // clouds
    p.setBrush(QColor(255, 255, 255, 230));
    for (const QPointF c : {QPointF(200, 120), QPointF(560, 80), QPointF(860, 190)}) {
        p.drawEllipse(c, 70, 34);
        p.drawEllipse(c + QPointF(-50, 10), 45, 28);
        p.drawEllipse(c + QPointF(50, 8), 50, 30);
        p.drawEllipse(c + QPointF(10, -22), 45, 32);
    }
}

void paintHills(QPainter& p) {
    const QColor colors[] = {QColor("#8fd16a"), QColor("#5fb85a")};
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hill;
        // The back hill is painted first around y = 560 and the front one around 620. The two
        // sines add up to at most 60 either way, so the back crest stays between 500 and 620.
        const double base = 560 + layer * 60;
        hill.moveTo(0, 720);
        hill.lineTo(0, base);
        // 1280 is a multiple of 20, so the last point lands on the right edge.
        for (int x = 0; x <= 1280; x += 20)
            hill.lineTo(x, base - 40 * std::sin(x / 180.0 + layer * 2.1) - 20 * std::sin(x / 70.0));
        hill.lineTo(1280, 720);
        hill.closeSubpath();
        p.fillPath(hill, colors[layer]);
    }
}

void paintPlanets(QPainter& p) {
    const char* colors[] = {"#2e9e5b", "#f08a24", "#9b59b6", "#6c7ae0",
                            "#15a38c", "#e5533d", "#3a8fd9", "#e0478f"};
    for (int i = 0; i < 8; ++i) {
        // The angle runs from 18 to 162 degrees, and subtracting the cosine puts the first planet
        // on the left: i = 0 gives about (193, 399), i = 7 about (1087, 399).
        const double a = M_PI * (0.1 + 0.8 * i / 7.0);
        const QPointF c(640 - 470 * std::cos(a), 470 - 230 * std::sin(a));
        QRadialGradient g(c + QPointF(-12, -12), 48);
        g.setColorAt(0, QColor(colors[i]).lighter(150));
        g.setColorAt(1, QColor(colors[i]));
        p.setBrush(g);
        p.setPen(QPen(QColor(colors[i]).darker(130), 3));
        p.drawEllipse(c, 36, 36);
    }
}

void paintTitle(QPainter& p, const QString& family) {
    QFont title(family, 10, QFont::Bold);
    title.setPixelSize(120);
    p.setFont(title);
    const QRect box(0, 300, 1280, 160);
    p.setPen(QColor("#f08a24"));
    // The orange copy goes down first as a shadow; the white text then covers all but its offset
    // edge.
    p.drawText(box.translated(4, 5), Qt::AlignCenter, QStringLiteral(u"میراتی"));
    p.setPen(QColor("#ffffff"));
    p.drawText(box, Qt::AlignCenter, QStringLiteral(u"میراتی"));

    QFont tagline(family);
    tagline.setPixelSize(40);
    tagline.setBold(true);
    p.setFont(tagline);
    p.setPen(QColor("#1f5f2a"));
    p.drawText(QRect(0, 450, 1280, 70), Qt::AlignCenter, QStringLiteral(u"با هم یاد بگیریم!"));
}

}  // namespace

int main(int argc, char** argv) {
    // Built before the argument check, as Qt takes its own options out of argc; the font calls
    // below need it too.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: miraty-paint-banner <file.jpg> <font.ttf> [<bold font.ttf>]\n");
        return 2;
    }
    QString family = QStringLiteral("DejaVu Sans");
    // Every font file given is registered, but only the first one names the family. If that one
    // fails to load, its id is -1 and DejaVu Sans stays.
    for (int i = 2; i < argc; ++i) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
        if (id >= 0 && i == 2)
            family = QFontDatabase::applicationFontFamilies(id).value(0, family);
    }
    // A new QImage holds undefined pixels; paintSky fills the whole canvas, so it has to run
    // first.
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSky(painter);
    paintHills(painter);
    paintPlanets(painter);
    paintTitle(painter, family);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90)) {
        std::fprintf(stderr, "miraty-paint-banner: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
