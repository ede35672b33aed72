// The assets shipped with the screens: planet clips centred on their origin, the planet sounds
// and fonts built in as resources, and the install directory's default banner.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cstdint>
#include <vector>

#include "platform/qt/loop/qt_resources.h"
#include "screen_probe.h"

namespace miraty::test {
namespace {

// Checks shipped assets in the form the program gets them: clips by pressing them on a stage,
// sounds and fonts by reading the built-in resources, and the banner as a file below this
// directory, which the build supplies. Sounds and fonts go through readAll, and le32 picks numbers
// out of a wave header.
const std::string kShare = MIRATY_SHARE_DIR;

// A file or a built-in resource (":/...").
std::vector<unsigned char> readAll(const QString& path) {
    // A path that cannot be opened gives an empty vector, which the callers' size checks then
    // report.
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    return {bytes.begin(), bytes.end()};
}

// Reads four bytes, lowest first: 44 AC 00 00 in hex is 0xAC44, or 44100. The caller makes sure
// that at + 3 is inside the vector. The top byte is cast before the shift because a value of 128
// or more would not fit a signed int.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(InstalledAssets, PlanetClipsAreCentredOnTheirOrigin) {
    ScreenProbe probe;
    probe.show("maina");
    auto holder = probe.stage().createContainer();
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        auto clip = probe.stage().createLibraryClip("PLANET" + std::to_string(n));
        ASSERT_NE(clip, nullptr);
        // Each clip gets its own stretch 1280 wide, with its origin in the middle: clip 3 is at x
        // 2560 + 640 = 3200.
        holder->addChild(clip, 1280.0 * (n - 1) + 640, 360);
        int presses = 0;
        clip->onPress("probe", [&](const platform::PointerEvent&) { ++presses; });
        // Moves the view to this clip's stretch, so the same point 640, 360 meets the origin of
        // each clip in turn.
        holder->setWindow({1280.0 * (n - 1), 0, 1280, 720});
        probe.driver().displayUpdates(1);
        probe.driver().pressAt(QPointF(640, 360));
        probe.driver().releaseAt(QPointF(640, 360));
        probe.driver().pressAt(QPointF(640, 60));  // far above the planet
        probe.driver().releaseAt(QPointF(640, 60));
        // Only the press on the origin may count; the one 300 higher has to miss.
        EXPECT_EQ(presses, 1);
        if (n == 5)
            probe.saveScreenshot("maina-with-PLANET5");
    }
    EXPECT_TRUE(probe.warnings().isEmpty()) << probe.warnings().join("\n").toStdString();
}

TEST(InstalledAssets, PlanetSoundsArePlayableWaves) {
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto bytes = readAll(platform::qt::kSoundsResource + QString("vp%1.wav").arg(n));
        // The header fields read below end at byte 43, so shorter data must stop the test here.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(bytes[20], 1);                        // PCM
        EXPECT_GT(le32(bytes, 24), 8000u);              // sample rate
        EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);  // data chunk covers the rest
        EXPECT_GT(bytes.size(), 2000u);                 // more than a click
    }
}

TEST(InstalledAssets, FontsAndDefaultBanner) {
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        EXPECT_GT(readAll(platform::qt::kFontsResource + QString(font)).size(), 100000u) << font;
    ensureGuiApplication();
    const QImage banner(QString::fromStdString(kShare + "/banner/default.jpg"));
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(1280, 720));
}

}  // namespace
}  // namespace miraty::test
