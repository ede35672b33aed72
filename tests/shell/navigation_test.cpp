// The back step from every kind of screen, by the hardware back key and by `back` buttons.
#include <gtest/gtest.h>

#include <ostream>

#include "support/app_fixture.h"

namespace miraty::test {
namespace {

using Network = AppFixture::Network;

// The strings must not be null: PrintTo reads the first character of backTarget, and an empty one
// stands for no target.
struct BackCase {
    const char* from;
    int extraPositions;  // positions moved forward within the page before the back step
    int indexBefore;
    const char* backTarget;  // the player's back target, for "loader"
    const char* to;
    int indexAfter;
};

// How a case reads in test names and failure messages.
void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.from;
    if (c.extraPositions > 0)
        *os << " position +" << c.extraPositions;
    if (*c.backTarget)
        *os << " opened from " << c.backTarget;
    *os << " -> " << c.to << " index " << c.indexAfter;
}

class BackStep : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackStep, GoesOneLevelUp) {
    const BackCase& c = GetParam();
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    // For the hub cases this differs from indexAfter, so the final check proves that the back step
    // set the index: PLANET6 goes from 0 to 5.
    app.carousel().index = c.indexBefore;
    app.session().backmenu = c.backTarget;
    app.app().navigation().tarnsationfxto(c.from);
    ASSERT_EQ(app.label(), c.from);
    const int first = app.stage().currentPosition();
    // Stays inside the page, as the label check below confirms. From its second position "p6_3"
    // must still go up to PLANET6, not back to its own first position.
    for (int i = 0; i < c.extraPositions; ++i)
        app.stage().nextPosition();
    ASSERT_EQ(app.stage().currentPosition(), first + c.extraPositions);
    ASSERT_EQ(app.label(), c.from);

    app.backKey();

    EXPECT_FALSE(app.exited());
    EXPECT_EQ(app.label(), c.to);
    EXPECT_EQ(app.carousel().index, c.indexAfter);
}

// A hub goes to the main menu with its number less one as the index, a lesson page to the hub of
// its first number, and a "k_" page to "karnameh". "loader" has no fixed parent and goes to the
// stored back target. Outside the hubs the index stays as it was.
INSTANTIATE_TEST_SUITE_P(Navigation, BackStep,
                         ::testing::Values(BackCase{"PLANET6", 0, 0, "", "maina", 5},
                                           BackCase{"PLANET1", 0, 4, "", "maina", 0},
                                           BackCase{"PLANET8", 0, 2, "", "maina", 7},
                                           BackCase{"karnameh", 0, 3, "", "maina", 3},
                                           BackCase{"p1_1", 0, 0, "", "PLANET1", 0},
                                           BackCase{"p5_2", 0, 0, "", "PLANET5", 0},
                                           BackCase{"p6_3", 1, 0, "", "PLANET6", 0},
                                           BackCase{"p8_10", 0, 0, "", "PLANET8", 0},
                                           BackCase{"k_olum", 0, 0, "", "karnameh", 0},
                                           BackCase{"k_riazi", 0, 0, "", "karnameh", 0},
                                           BackCase{"loader", 0, 0, "p5_2", "p5_2", 0},
                                           BackCase{"loader", 0, 0, "PLANET5", "PLANET5", 0}),
                         [](const auto& info) {
                             // The test framework needs unique names, and the index provides that
                             // even if two cases share both ends, as in "p6_3_to_PLANET6_6".
                             return std::string(info.param.from) + "_to_" + info.param.to + "_" +
                                    std::to_string(info.index);
                         });

TEST(Navigation, BackFromTheMainMenuEndsTheApp) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.backKey();
    EXPECT_TRUE(app.exited());
}

TEST(Navigation, BackButtonOfAHubAndTheIndexLine) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.app().navigation().tarnsationfxto("PLANET4");
    // Emptied just before the tap, so the "3" looked for below can only come from the back step.
    app.clearTrace();
    ASSERT_TRUE(app.tap("back"));
    EXPECT_EQ(app.label(), "maina");
    EXPECT_EQ(app.carousel().index, 3);
    EXPECT_TRUE(app.traced("3"));
}

// Starts from a hub because a back step on the main menu would end the app. The labels are near
// misses: empty, a prefix cut short, a hub without a number, and "p9_1", one past the eight
// planets.
TEST(Navigation, LabelsOutsideTheTableLeaveTheAppWhereItIs) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.app().navigation().tarnsationfxto("PLANET2");
    for (const char* label : {"", "x", "zz_1", "PLANETx", "p9_1", "Pl"}) {
        app.app().navigation().gotobacksatage(label);
        EXPECT_EQ(app.label(), "PLANET2") << label;
    }
    EXPECT_FALSE(app.exited());
}

TEST(Navigation, HomeGoesToTheMainMenuFromAnyScreen) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    for (const char* from : {"p5_2", "loader", "k_olum"}) {
        app.app().navigation().tarnsationfxto(from);
        // Started after the move, so whatever stops it is the home click. Only "loader" does; the
        // other screens leave it running.
        app.session().myTimer.start();
        app.app().navigation().home_Clicked();
        EXPECT_EQ(app.label(), "maina") << from;
        EXPECT_EQ(app.session().myTimer.running(), std::string(from) != "loader") << from;
        // Puts the timer back to stopped for the next screen.
        app.session().myTimer.stop();
    }
    EXPECT_TRUE(app.traced("home clicked"));
}

}  // namespace
}  // namespace miraty::test
