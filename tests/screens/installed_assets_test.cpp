// The assets staged beside the screens: planet clips centred on their origin, the planet
// sounds, the fonts and the default banner.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "screen_probe.h"

namespace miraty::test {
namespace {

const std::string kShare = MIRATY_SHARE_DIR;

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        holder->addChild(clip, 1280.0 * (n - 1) + 640, 360);
        int presses = 0;
        clip->onPress("probe", [&](const platform::PointerEvent&) { ++presses; });
        holder->setWindow({1280.0 * (n - 1), 0, 1280, 720});
        probe.driver().displayUpdates(1);
        probe.driver().pressAt(QPointF(640, 360));
        probe.driver().releaseAt(QPointF(640, 360));
        probe.driver().pressAt(QPointF(640, 60));  // far above the planet
        probe.driver().releaseAt(QPointF(640, 60));
        EXPECT_EQ(presses, 1);
        if (n == 5)
            probe.saveScreenshot("maina-with-PLANET5");
    }
    EXPECT_TRUE(probe.warnings().isEmpty()) << probe.warnings().join("\n").toStdString();
}

TEST(InstalledAssets, PlanetSoundsArePlayableWaves) {
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto bytes = readAll(kShare + "/sounds/vp" + std::to_string(n) + ".wav");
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
        EXPECT_GT(readAll(kShare + "/fonts/" + font).size(), 100000u) << font;
    ensureGuiApplication();
    const QImage banner(QString::fromStdString(kShare + "/banner/default.jpg"));
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(1280, 720));
}

}  // namespace
}  // namespace miraty::test
