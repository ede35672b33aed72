// Start-up from launch to the main menu: permission, banner step, splash picture, splash run.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <ostream>

#include "platform/qt/stage/qt_item.h"

#include "platform/files.h"
#include "shell/startup.h"
#include "support/app_fixture.h"
#include "support/shared_pack_content.h"

namespace miraty::test {
namespace {

using Network = AppFixture::Network;

std::string installSplash() {
    return std::string(MIRATY_SHARE_DIR) + "/banner/default.jpg";
}

struct BannerCase {
    const char* name;
    Network network;
    bool bannerFails;      // the content server answers the banner with an error
    bool bannerStored;     // "banner/default.jpg" is in app storage afterwards
    const char* expected;  // a diagnostic line that must have been written
};

// How a case reads in test names and failure messages.
void PrintTo(const BannerCase& c, std::ostream* os) {
    std::string line = c.expected;
    line.erase(line.find_last_not_of(' ') + 1);
    *os << c.name << (c.bannerStored ? ": banner stored" : ": no banner stored") << ", traces "
        << line;
}

class BannerStep : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerStep, ReachesTheMainMenuWhateverTheBannerDownloadDoes) {
    const BannerCase& c = GetParam();
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(c.network, content.path());
    if (c.bannerFails)
        app.servers()->failPath(kBannerAddress, 500);

    ASSERT_TRUE(app.runUntilLabel("maina"));

    EXPECT_TRUE(app.traced("Banner : default.jpg"));
    EXPECT_TRUE(app.tracedPrefix(c.expected)) << c.expected;
    EXPECT_EQ(app.storageHas("banner/default.jpg"), c.bannerStored);
    const std::string splash =
        c.bannerStored ? app.storagePath("banner/default.jpg") : installSplash();
    EXPECT_EQ(app.app().startup().splashPath(), splash);
    EXPECT_EQ(app.carousel().index, 0);
    if (c.network == Network::Servers) {
        // The probe goes to the download server's root, once, before the banner request.
        EXPECT_EQ(app.servers()->requestCount("/"), 1);
        EXPECT_EQ(app.servers()->requestCount(kBannerAddress), 1);
    }
    if (c.bannerStored) {
        // Byte for byte what the content server holds under the banner address.
        EXPECT_EQ(*platform::Files::read(app.storagePath("banner/default.jpg")),
                  *platform::Files::read(content.path() + kBannerAddress));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, BannerStep,
    ::testing::Values(BannerCase{"Reachable", Network::Servers, false, true,
                                 "The file is written."},
                      BannerCase{"Unreachable", Network::Unreachable, false, false, "Banner : "},
                      BannerCase{"BannerFails", Network::Servers, true, false, "LOG ERROR: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, StoredBannerIsTheSplashOfLaterStartsWithoutNetwork) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.storageHas("banner/default.jpg"));
    const auto stored = platform::Files::read(app.storagePath("banner/default.jpg"));

    app.restart(Network::Unreachable);
    ASSERT_TRUE(app.runUntilLabel("maina"));

    EXPECT_EQ(app.app().startup().splashPath(), app.storagePath("banner/default.jpg"));
    EXPECT_EQ(platform::Files::read(app.storagePath("banner/default.jpg")), stored);
}

TEST(Startup, BannerNameFromTheLearnerRecordIsUsedAsAPlainFileNameOnly) {
    struct Case {
        const char* stored;
        const char* used;
    };
    // "#", "?" and blanks reach the server as part of the name, percent-encoded.
    for (const Case c : {Case{"spring.png", "spring.png"}, Case{"spring #2?.png", "spring #2?.png"},
                         Case{"../../escape.png", "default.jpg"}, Case{"", "default.jpg"}}) {
        SCOPED_TRACE(c.stored);
        ContentFolder content;
        addSharedContent(content);
        content.addFile("/panel/storage/pictures/banners/spring.png", pictureBytes(8, 8, 0xff0000));
        content.addFile("/panel/storage/pictures/banners/spring #2?.png",
                        pictureBytes(8, 8, 0x00ff00));
        AppFixture app(Network::Servers, content.path());
        writeUsersRow(app.dirs().appStorage, "7", c.stored);

        ASSERT_TRUE(app.runUntilLabel("maina"));

        EXPECT_EQ(app.app().startup().banner(), c.used);
        EXPECT_TRUE(app.storageHas(std::string("banner/") + c.used));
        EXPECT_FALSE(platform::Files::exists(app.dirs().appStorage + "/../escape.png"));
        EXPECT_EQ(app.app().startup().splashPath(),
                  app.storagePath(std::string("banner/") + c.used));
    }
}

TEST(Startup, GrantedPermissionRunsTheBannerStepAtOnceAndLoadingShowsAHundredPercent) {
    AppFixture app(Network::None);
    app.start();
    // Already granted: no request to wait for, the banner step has run with the first screen.
    EXPECT_TRUE(app.traced("Banner : default.jpg"));
    ASSERT_EQ(app.stage().currentPosition(), 1);
    app.displayUpdates(1);
    ASSERT_EQ(app.stage().currentPosition(), 2);
    EXPECT_TRUE(app.traced(app.app().database().dateText())) << "the start-up date line";
    auto text = app.stage().item("loader_txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "۱۰۰٪");
    EXPECT_TRUE(app.stage().playing()) << "the splash run starts at the first update";
    app.displayUpdates(1);
    EXPECT_EQ(app.stage().currentPosition(), 3);
}

TEST(Startup, PermissionRefusedEndsTheAppOnTheFirstScreen) {
    AppFixture::Options options;
    options.refusePermission = true;
    AppFixture app(options);
    app.start();
    app.waitUntil([&] { return app.exited(); }, 5000);

    EXPECT_TRUE(app.exited());
    app.displayUpdates(10);
    EXPECT_EQ(app.stage().currentPosition(), 1);
    EXPECT_FALSE(app.tracedPrefix("Banner : "));
}

TEST(Startup, BackKeyDuringTheSplashRunChangesNothing) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Unreachable, content.path());
    app.start();
    ASSERT_TRUE(app.waitUntil([&] { return app.stage().currentPosition() >= 3; }));
    for (int press = 0; press < 3; ++press) {
        const int position = app.stage().currentPosition();
        app.backKey();
        EXPECT_EQ(app.stage().currentPosition(), position);
        EXPECT_FALSE(app.exited());
        app.displayUpdates(1);
    }
    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_EQ(app.carousel().index, 0);
}

TEST(Startup, BackKeyOnTheFirstScreenIsLeftToThePlatform) {
    AppFixture app(Network::Unreachable);
    app.start();
    ASSERT_EQ(app.stage().currentPosition(), 1);
    app.backKey();
    // The app's key handler comes with the second screen: the platform's own handling ran.
    EXPECT_TRUE(app.traced("back key: default action"));
}

TEST(Startup, ALateSplashPictureKeepsThePercentageAndTheSpinnerAboveIt) {
    AppFixture app(Network::None);
    app.start();
    // On the splash run, the second screen gone: the percentage and the spinner stay shown,
    // whether the picture has come yet or not.
    app.displayUpdates(4);
    ASSERT_GE(app.stage().currentPosition(), 4);
    for (const char* name : {"loader_txt", "loadprogress"}) {
        auto item = app.stage().item(name);
        ASSERT_TRUE(item && item->onScreen() && item->visible()) << name;
    }
    // Whenever the picture comes, they stay above it.
    ASSERT_TRUE(app.waitUntil([&] { return bool(app.app().startup().background()); }, 10000));
    ASSERT_NE(app.label(), "maina");
    const QQuickItem* picture = platform::qt::quickItemOf(app.app().startup().background().get());
    ASSERT_TRUE(picture);
    for (const char* name : {"loader_txt", "loadprogress"}) {
        auto item = app.stage().item(name);
        ASSERT_TRUE(item && item->onScreen() && item->visible()) << name;
        EXPECT_GT(platform::qt::quickItemOf(item.get())->z(), picture->z()) << name;
    }
    EXPECT_EQ(app.stage().item("loader_txt")->text(), "۱۰۰٪");
}

TEST(Startup, SplashIsTakenOffAtTheMainMenu) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.displayUpdates(3);

    EXPECT_EQ(app.app().startup().splashPath(), installSplash());
    const auto& background = app.app().startup().background();
    if (background) {
        EXPECT_FALSE(background->onScreen());
    }
    auto text = app.stage().item("loader_txt");
    EXPECT_TRUE(!text || !text->onScreen());
    // With nothing of the start-up left, its handler no longer looks for it on every update.
    EXPECT_FALSE(app.loop().displayUpdateAttached("removeBgLoader"));
    EXPECT_TRUE(!app.session().myTimer.running());
    EXPECT_TRUE(app.session().loader && app.session().loadert);
}

}  // namespace
}  // namespace miraty::test
