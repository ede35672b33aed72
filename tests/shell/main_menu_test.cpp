// The main menu: carousel easing, swipes and their sounds, the tap rule, the readiness gate on
// planets, report card and links, and the exit button.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/main_menu.h"
#include "support/app_fixture.h"
#include "support/shared_pack_content.h"

namespace miraty::test {
namespace {

using Network = AppFixture::Network;

TEST(MainMenu, EasingApproachesTheIndexWithoutOvershootOrJump) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    auto& menu = app.app().mainMenu();
    const double w = app.stage().width();
    app.displayUpdates(5);
    EXPECT_EQ(menu.currentX(), 0) << "the first main menu stays on planet 1";

    // Covers two moves forward and one back across the whole strip; each starts where the one
    // before it came to rest.
    for (int target : {3, 7, 0}) {
        SCOPED_TRACE(target);
        app.carousel().index = target;
        const double goal = target * w;
        double before = menu.currentX();
        const double start = before;
        // With a fifth covered each time, 0.8^200 of the distance is left at the end, about 4e-20,
        // so the final half pixel of tolerance is ample.
        for (int update = 0; update < 200; ++update) {
            app.displayUpdates(1);
            const double now = menu.currentX();
            // Each update covers a fifth of the remaining distance: never past the goal.
            EXPECT_NEAR(now, before + (goal - before) * 0.2, 1e-6);
            EXPECT_LE(std::abs(goal - now), std::abs(goal - before));
            // Measured from the start of the move, so passing the goal would show even if the
            // distance to it were still shrinking. The 1e-9 only absorbs rounding.
            EXPECT_LE(std::abs(now - start), std::abs(goal - start) + 1e-9);
            before = now;
        }
        EXPECT_NEAR(menu.currentX(), goal, 0.5);
    }
}

// Nothing moves on a still main menu, so no display update runs there; a swipe brings them
// back until the strip stands on the new planet.
TEST(MainMenu, AStillMainMenuRunsNoDisplayUpdatesUntilASwipe) {
    AppFixture app(Network::None);
    app.putSharedPacks();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.advance(1000);  // the splash comes off
    // Updates run before this point belong to the start and the splash; the later checks compare
    // against this count.
    const std::int64_t still = app.loop().updatesRun();
    app.advance(10000);
    EXPECT_EQ(app.loop().updatesRun(), still);
    EXPECT_FALSE(app.loop().displayUpdatesWanted());

    // Direction -1 goes to the next planet, +1 to the one before.
    app.swipe(-1);
    ASSERT_EQ(app.carousel().index, 1);
    app.advance(100);
    EXPECT_GE(app.loop().updatesRun(), still + 5) << "updates run again at once";
    app.advance(3000);
    const double w = app.stage().width();
    EXPECT_NEAR(app.app().mainMenu().currentX(), w, 1e-2);
    const std::int64_t standing = app.loop().updatesRun();
    // 3.1 seconds have passed since the swipe, so fewer than three seconds' worth of updates means
    // they ended before the wait did.
    EXPECT_LT(standing - still, 3 * platform::kDisplayRate) << "they stop once it stands";
    app.advance(10000);
    EXPECT_EQ(app.loop().updatesRun(), standing);
}

TEST(MainMenu, ReturningFromAHubStartsOnPlanetOneAndSlidesToIt) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.app().navigation().tarnsationfxto("PLANET4");
    app.backKey();
    ASSERT_EQ(app.label(), "maina");
    // The back step has set the index to 3, but the strip is set up at its start and has to slide
    // there, so the position is still 0 before the first update.
    EXPECT_EQ(app.app().mainMenu().currentX(), 0);
    app.displayUpdates(120);
    EXPECT_NEAR(app.app().mainMenu().currentX(), 3 * app.stage().width(), 0.5);
}

TEST(MainMenu, EverySetUpReloadsTheScores) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    auto& database = app.app().database();
    database.WriteScore("o_f2_i1", "3");  // as scoring writes it, on another screen
    // The write does not show in score() yet. Without this check, the value found at the end could
    // have come from the write itself instead of the reload.
    ASSERT_EQ(database.score("o_f2_i1"), std::nullopt);
    app.app().mainMenu().takeDownCarousel();
    app.app().navigation().tarnsationfxto("PLANET5");
    app.backKey();
    ASSERT_EQ(app.label(), "maina");
    EXPECT_EQ(database.score("o_f2_i1"), "3");
}

// At either end the index stays put and the sound still plays, for the planet that remains: +1 at
// index 0 gives "vp1", -1 at index 7 gives "vp8". Direction 0 also plays the sound of the current
// planet.
TEST(MainMenu, SwipesMoveTheIndexWithinItsEndsAndAlwaysPlayTheSound) {
    struct Case {
        int indexBefore;
        int direction;
        int indexAfter;
    };
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    for (const Case c :
         {Case{0, +1, 0}, Case{0, -1, 1}, Case{7, -1, 7}, Case{7, +1, 6}, Case{4, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.indexBefore << " " << c.direction);
        // One app serves all the cases, so the index is set afresh and the sounds are counted from
        // here, which lets each case check for exactly one new sound.
        app.carousel().index = c.indexBefore;
        const auto sounds = app.stage().playedSounds().size();
        app.swipe(c.direction);
        EXPECT_EQ(app.carousel().index, c.indexAfter);
        ASSERT_EQ(app.stage().playedSounds().size(), sounds + 1);
        EXPECT_EQ(app.stage().playedSounds().back(), "vp" + std::to_string(c.indexAfter + 1));
        EXPECT_EQ(app.label(), "maina");
    }
}

TEST(MainMenu, ChevronsMoveTheCarouselOnePlanetWithItsSound) {
    struct Step {
        const char* chevron;
        int index;  // afterwards
    };
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    // The steps build on one another from index 0, so their order matters: left stays at 0, then
    // right to 1, right to 2 and left to 1.
    for (const Step s : {Step{"chevron_left", 0}, Step{"chevron_right", 1},
                         Step{"chevron_right", 2}, Step{"chevron_left", 1}}) {
        SCOPED_TRACE(s.chevron);
        const auto sounds = app.stage().playedSounds().size();
        ASSERT_TRUE(app.tap(s.chevron));
        EXPECT_EQ(app.carousel().index, s.index);
        ASSERT_EQ(app.stage().playedSounds().size(), sounds + 1);
        EXPECT_EQ(app.stage().playedSounds().back(), "vp" + std::to_string(s.index + 1));
        EXPECT_EQ(app.label(), "maina");
    }
    app.displayUpdates(120);
    EXPECT_NEAR(app.app().mainMenu().currentX(), app.stage().width(), 0.5) << "on planet 2";
}

TEST(MainMenu, ADoubleTapOnAHubsBackButtonGoesBackOneScreen) {
    AppFixture app(Network::None);
    app.putSharedPacks();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.app().mainMenu().takeDownCarousel();
    app.app().navigation().tarnsationfxto("PLANET4");
    // Taken while the hub is shown and kept, because after the first tap the same point lies on
    // another button of the main menu.
    const QPointF back = *app.centreOf("back");
    app.pressAt(back);
    app.releaseAt(back);
    ASSERT_EQ(app.label(), "maina");
    // The double tap's second tap, 120 ms later, lands on the report card button.
    app.advance(120);
    // If this tap counted, the label would become "karnameh", as it does for the same point
    // further down.
    app.pressNowAt(back);
    app.releaseAt(back);
    EXPECT_EQ(app.label(), "maina");
    // A tap of its own opens the report card.
    app.pressAt(back);
    app.releaseAt(back);
    EXPECT_EQ(app.label(), "karnameh");
}

// Only the horizontal distance counts, in both directions and with a strict limit: 9 opens the hub
// and 10 does not. A release at (-9, 25) still opens it, though it is about 26.6 pixels away.
TEST(MainMenu, AReleaseLessThanTenPixelsFromItsPressOpensTheHub) {
    struct Case {
        double dx, dy;
        const char* shown;
    };
    for (const Case c : {Case{9, 0, "PLANET1"}, Case{-9, 25, "PLANET1"}, Case{10, 0, "maina"},
                         Case{-10, 0, "maina"}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // A new app for each case, since a hub opened by one case would leave the next without a
        // main menu to tap.
        AppFixture app(Network::None);
        app.putSharedPacks();
        ASSERT_TRUE(app.runUntilLabel("maina"));
        app.displayUpdates(2);
        // Planet 1's origin is in the middle of the screen while the strip is at its start.
        const QPointF at(app.stage().width() / 2, app.stage().height() / 2);
        app.pressAt(at);
        app.releaseAt(at + QPointF(c.dx, c.dy));
        EXPECT_EQ(app.label(), c.shown);
    }
}

TEST(MainMenu, WithTheGateClosedOnlyTheExitButtonActs) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.displayUpdates(2);
    // No shared packs were put in place, which is what keeps the gate closed here.
    ASSERT_FALSE(app.gateOpen());
    const QPointF middle(app.stage().width() / 2, app.stage().height() / 2);
    // The same tap opens PLANET1 when the gate is open; the first label check in the loop below
    // would show it.
    app.pressAt(middle);
    app.releaseAt(middle);
    for (const char* button : {"karnameh", "friendbt", "helpbt", "sokhanbt", "aboutbt"}) {
        EXPECT_TRUE(app.tap(button)) << button;
        EXPECT_EQ(app.label(), "maina") << button;
    }
    // The link buttons leave the label at "maina" even when they work, so only the list of opened
    // addresses shows that they did nothing.
    EXPECT_TRUE(app.network().openedUrls().empty());
    EXPECT_FALSE(app.exited());

    EXPECT_TRUE(app.tap("exit_app"));
    EXPECT_TRUE(app.exited());
}

TEST(MainMenu, LinksOpenTheContentServerPagesAndKeepTheCarousel) {
    AppFixture app(Network::Unreachable);
    app.putSharedPacks();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    const std::string server = app.app().deployment().contentServer;
    // With an empty server the expected addresses would be bare paths, and the comparison would
    // say little.
    ASSERT_FALSE(server.empty());
    std::vector<std::string> expected;
    for (const auto& [button, path] :
         std::vector<std::pair<std::string, std::string>>{{"friendbt", "/panel/friend"},
                                                          {"helpbt", "/panel/help"},
                                                          {"sokhanbt", "/panel/sokhan"},
                                                          {"aboutbt", "/panel/about"}}) {
        EXPECT_TRUE(app.tap(button)) << button;
        expected.push_back(server + path);
    }
    // Compares the whole list in tap order, so a link opened twice or a missing one fails too.
    EXPECT_EQ(app.network().openedUrls(), expected);
    EXPECT_EQ(app.label(), "maina");
    // The strip must still follow the index after the links, which shows that opening them did not
    // take the carousel down.
    app.carousel().index = 2;
    app.displayUpdates(120);
    EXPECT_NEAR(app.app().mainMenu().currentX(), 2 * app.stage().width(), 0.5);
}

TEST(MainMenu, ReportCardButtonOpensTheReportWithTheGateOpen) {
    AppFixture app(Network::None);
    // The packs open the gate; without them the same button does nothing.
    app.putSharedPacks();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.tap("karnameh"));
    EXPECT_EQ(app.label(), "karnameh");
}

}  // namespace
}  // namespace miraty::test
