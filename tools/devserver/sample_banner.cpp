// miraty-sample-banner OUTPUT.jpg: draws the development server's start-up banner, a night
// sky with a ringed planet, unlike the banner shipped in the install directory. Drawn from
// fixed values only, so every build makes the same picture.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/arguments.h"

namespace {

// Sky, star positions and image share this size, whereas drawPlanet() uses fixed coordinates that
// have to be moved by hand if it changes.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void drawSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(12, 18, 64));
    sky.setColorAt(1, QColor(92, 36, 120));
    p.fillRect(0, 0, kWidth, kHeight, sky);
    std::uint32_t seed = 20240501;
    // Linear congruential generator: unsigned arithmetic wraps at 2^32 by definition, so the
    // sequence is the same on any platform. The shift drops the low bits, which repeat soonest in
    // such generators.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 180; ++i) {
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified and the picture could differ between compilers.
        const int x = static_cast<int>(next() % kWidth);
        const int y = static_cast<int>(next() % kHeight);
        // Radius 1 to 3, and below an opacity of 120 to 254.
        const int r = 1 + static_cast<int>(next() % 3);
        p.setBrush(QColor(255, 255, 220, 120 + static_cast<int>(next() % 135)));
        p.drawEllipse(QPoint(x, y), r, r);
    }
}

void drawPlanet(QPainter& p) {
    const QPointF centre(880, 330);
    // The bright centre sits up and left of the planet's middle, at (820, 270), which shades the
    // disc as a ball.
    QRadialGradient body(centre - QPointF(60, 60), 260);
    body.setColorAt(0, QColor(255, 210, 120));
    body.setColorAt(1, QColor(200, 80, 40));
    p.setBrush(body);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, 170, 170);
    // Without this the ring's ellipse would be filled with the planet's gradient.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(180, 230, 255, 200), 18));
    p.drawEllipse(centre, 300, 70);
    p.setBrush(QColor(120, 220, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(260, 520), 70, 70);
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    miraty::tools::Arguments args("miraty-sample-banner",
                                  "draws the development server's start-up banner");
    args.positional("OUTPUT.jpg", "the picture to write", output);
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    // Must be set before QGuiApplication, which loads its platform plugin on construction;
    // offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A new QImage holds uninitialised pixels, so drawSky() has to come first and cover the whole
    // area.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSky(painter);
    drawPlanet(painter);
    // Finishes the painting before the image is saved.
    painter.end();
    if (!image.save(QString::fromStdString(output), "JPG", 85)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
