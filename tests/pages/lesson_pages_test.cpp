// Lesson pages in the whole app: what each item opens, paging on the mathematics pages, the
// way back to the hub and the star displays after a score was stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/deployment.h"
#include "support/app_fixture.h"

namespace miraty::test {
namespace {

// The app on its main menu with both shared packs in place, recording every movie the pages
// ask the player to open (the player itself still runs).
class LessonPages : public ::testing::Test {
  protected:
    // A failed assertion here is fatal, so gtest skips the test body; each test can therefore rely
    // on starting from the "maina" label.
    void SetUp() override {
        app_.putSharedPacks();
        ASSERT_TRUE(app_.runUntilLabel("maina"));
    }

    // The assertion returns from this helper only, not from the test that called it: after a
    // failed show() the test runs on, on whatever label the app is at, which is why that label is
    // printed.
    void show(const std::string& label) { ASSERT_TRUE(app_.show(label)) << app_.label(); }
    // Counts from 1, relative to the first position of the current label: with the label starting
    // at 40 and the stage at 41 this gives 2. It gives 0 when the stage knows no position for the
    // label, so 0 never matches a real position.
    int positionInPage() {
        auto first = app_.stage().positionOf(app_.label());
        return first ? app_.stage().currentPosition() - *first + 1 : 0;
    }
    bool onScreen(const std::string& name) { return app_.centreOf(name).has_value(); }
    // The display's state is the stored score plus one, as the tests below expect: 1 with no
    // score, 3 for "2", 5 for "4". A display that is not found gives -1, so it cannot be mistaken
    // for an unscored one.
    int stars(const std::string& display) {
        auto item = app_.stage().item(display);
        return item ? item->state() : -1;
    }
    // Writes the score and has the database read its scores again, but leaves the page alone:
    // stars already on screen keep their state until the page is set up again.
    void storeScore(const std::string& testId, const std::string& score) {
        app_.app().database().WriteScore(testId, score);
        app_.app().database().readScore();
    }

    // Every movie the player was opened on since the last clearOpened().
    std::vector<OpenedMovie> opened() { return app_.openedMovies(); }
    void clearOpened() { app_.clearTrace(); }

    // gtest builds a new fixture object for each test, so no test sees the movies recorded by
    // another through this member.
    AppFixture app_;
};

const std::string kExt = catalogue::kDefaultMovieExtension;

// One tap on an item and the movie it must open. An empty testId means the movie must be opened
// with an empty test id, not that the check is skipped.
struct ItemCase {
    const char* page;
    std::vector<const char*> steps;  // next buttons tapped before the item
    const char* button;
    const char* movie;  // under the storage root, without the extension
    const char* testId;
    bool seekBar;
};

// Both kinds of item are covered: in these rows an item with a test id uses its own button name as
// the id and has no seek bar, while items without one occur with the seek bar and without it.
TEST_F(LessonPages, ItemOpensItsMovieWithTestIdAndSeekBarFlag) {
    const std::vector<ItemCase> cases = {
        {"p1_1", {}, "q_f1_a1", "qoran/f1/q_f1_a1", "", false},
        {"p1_1", {}, "q_f1_a2", "qoran/f1/q_f1_a2", "", true},
        {"p1_1", {}, "namaz_s_a1", "qoran/f1/namaz_s_a1", "", true},
        {"p1_1", {}, "namaz_s_a2", "qoran/f1/namaz_s_a2", "", true},
        {"p1_1", {}, "namaz_z_a1", "qoran/f1/namaz_z_a1", "", true},
        {"p1_1", {}, "namaz_a_a1", "qoran/f1/namaz_a_a1", "", true},
        {"p1_1", {}, "namaz_a_a2", "qoran/f1/namaz_a_a2", "", true},
        {"p1_4", {}, "q_f4_a2", "qoran/f4/q_f4_a2", "", false},
        {"p1_2", {}, "q_f2_a3", "qoran/f2/q_f2_a3", "", true},
        {"p5_2", {}, "o_f2_az1", "olum/f2/o_f2_az1", "o_f2_az1", false},
        {"p5_12", {}, "o_f12_a1", "olum/f12/o_f12_a1", "", true},
        {"p5_2", {}, "o_f2_i3", "olum/f2/o_f2_i3", "o_f2_i3", false},
        {"p7_12", {}, "ej_f12_a1", "ejtemai/f12/ej_f12_a1", "", false},
        {"p7_22", {}, "ej_f22_i1", "ejtemai/f22/ej_f22_i1", "ej_f22_i1", false},
        {"p4_16", {}, "d_f16_a1", "dikte/f16/d_f16_a1", "", false},
        {"p4_5", {}, "d_f5_i2", "dikte/f5/d_f5_i2", "d_f5_i2", false},
        {"p2_11", {}, "ns_f11_a4", "farsi/f11/ns_f11_a4", "", true},
        {"p2_14", {}, "ns_f14_i1", "farsi/f14/ns_f14_i1", "ns_f14_i1", false},
        {"p3_10", {}, "sh_f10_a1", "sher/sh_f10_a1", "", true},
        {"p8_1", {}, "lf_f1_a1", "littlefox/lf_f1_a1", "", false},
        {"p8_10", {}, "lf_f10_a1", "littlefox/lf_f10_a1", "", false},
        {"p6_3", {}, "r_f3_a1", "Riazi/f3/r_f3_a1", "", true},
        {"p6_3", {"bnext2"}, "r_f3_i7", "Riazi/f3/r_f3_i7", "r_f3_i7", false},
        {"p6_5", {"bnext4", "bnextt4"}, "r_f5_i21", "Riazi/f5/r_f5_i21", "r_f5_i21", false},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.button);
        show(c.page);
        // The steps count from the page's first position, where show() lands: for r_f5_i21 on
        // p6_5, "bnext4" leads to position 2 and "bnextt4" to position 3, where the button is.
        for (const char* next : c.steps)
            ASSERT_TRUE(app_.tap(next));
        // Cleared only after the page is reached, so the single movie expected below must come
        // from the item's own tap and not from an earlier case.
        clearOpened();
        ASSERT_TRUE(app_.tap(c.button));
        const auto opened = this->opened();
        // Must stay an ASSERT: with an empty list, reading opened[0] below would be out of bounds.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].path, std::string("orvane/miraty/") + c.movie + kExt);
        EXPECT_EQ(opened[0].testId, c.testId);
        EXPECT_EQ(opened[0].seekBar, c.seekBar);
    }
}

// If each set-up added another press handler to the button, one tap would open several movies;
// three set-ups before the tap would make that show.
TEST_F(LessonPages, PressRunsOnceHoweverOftenThePageWasShown) {
    show("p5_2");
    show("p5_2");
    app_.app().navigation().tarnsationfxto("p5_2");  // the set-up again on the page shown
    clearOpened();
    ASSERT_TRUE(app_.tap("o_f2_i1"));
    EXPECT_EQ(opened().size(), 1u);
}

struct Step {
    const char* tap;  // "" for the page's entry
    int position;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

// The rows form one walk, 1, 2, 3, 2, 1, and each starts where the one before it ended, so they
// cannot be reordered or run singly. The absent names include items from neighbouring positions,
// which catches leftovers after a move.
TEST_F(LessonPages, NextAndPreviousMoveOnePositionWithinThePage) {
    show("p6_5");
    const std::vector<Step> steps = {
        {"", 1, {"r_f5_a1", "r_f5_i8", "r_f5_s8", "bnext4"}, {"r_f5_i9", "bback4", "bbackk4"}},
        {"bnext4",
         2,
         {"r_f5_i9", "r_f5_i18", "r_f5_s18", "bnextt4", "bback4"},
         {"r_f5_i8", "r_f5_i19", "bnext4"}},
        {"bnextt4",
         3,
         {"r_f5_i19", "r_f5_i21", "r_f5_s21", "bbackk4"},
         {"r_f5_i18", "bnextt4", "bback4"}},
        {"bbackk4", 2, {"r_f5_i9", "bnextt4", "bback4"}, {"r_f5_i19"}},
        {"bback4", 1, {"r_f5_a1", "bnext4"}, {"r_f5_i9"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tap);
        if (*s.tap != '\0') {
            ASSERT_TRUE(app_.tap(s.tap));
        }
        EXPECT_EQ(app_.label(), "p6_5");
        EXPECT_EQ(positionInPage(), s.position);
        for (const char* name : s.present)
            EXPECT_TRUE(onScreen(name)) << name;
        for (const char* name : s.absent)
            EXPECT_FALSE(onScreen(name)) << name;
    }
}

// p6_5 is left out because it has three positions and is walked in the test above.
TEST_F(LessonPages, TwoPositionPagesHaveOneWayButtonsAndTheLastPageNone) {
    struct Paged {
        const char* page;
        const char* next;
        const char* previous;
    };
    const std::vector<Paged> pages = {{"p6_1", "bnext", "bback"},
                                      {"p6_2", "bnext1", "bback1"},
                                      {"p6_3", "bnext2", "bback2"},
                                      {"p6_4", "bnext3", "bback20"},
                                      {"p6_6", "bnext5", "bback5"}};
    for (const Paged& p : pages) {
        SCOPED_TRACE(p.page);
        show(p.page);
        EXPECT_TRUE(onScreen(p.next));
        EXPECT_FALSE(onScreen(p.previous));
        ASSERT_TRUE(app_.tap(p.next));
        EXPECT_EQ(positionInPage(), 2);
        EXPECT_TRUE(onScreen(p.previous));
        EXPECT_FALSE(onScreen(p.next));
        ASSERT_TRUE(app_.tap(p.previous));
        EXPECT_EQ(positionInPage(), 1);
        EXPECT_EQ(app_.label(), p.page);
    }
    show("p6_7");
    for (const char* name :
         {"bnext", "bnext1", "bnext2", "bnext3", "bnext4", "bnext5", "bnextt4", "bback", "bback1",
          "bback2", "bback20", "bback4", "bbackk4", "bback5"}) {
        EXPECT_FALSE(onScreen(name)) << name;
    }
    // Shows that p6_7 really is on screen; without it the absence checks above would also pass on
    // a blank stage.
    EXPECT_TRUE(onScreen("r_f7_i10"));
}

// Every position of every lesson page carries exactly the buttons and star displays its
// catalogue rows name: the items of other positions are not on screen, and `back` always is.
TEST_F(LessonPages, EveryPositionCarriesItsItemsStarsAndButtons) {
    show("p1_1");
    const catalogue::Catalogue& cat = app_.app().catalogue();
    for (const catalogue::Page& page : cat.pages()) {
        const auto first = app_.stage().positionOf(page.label);
        ASSERT_TRUE(first) << page.label;
        for (int position = 1; position <= page.positions; ++position) {
            SCOPED_TRACE(page.label + " position " + std::to_string(position));
            // Moves the stage directly instead of tapping, so positions are checked without
            // relying on the paging buttons. Positions count from 1, hence the -1: position 3 of a
            // page that starts at 30 is 32.
            app_.stage().gotoPositionAndStop(*first + position - 1);
            app_.processEvents();
            ASSERT_EQ(app_.label(), page.label);
            EXPECT_TRUE(onScreen("back"));
            for (const catalogue::PageItem& item : page.items) {
                const bool here = item.position == position;
                // Comparing with `here` checks both directions: the item must show at its own
                // position and must be missing at every other position of the page.
                EXPECT_EQ(onScreen(item.button), here) << item.button;
                if (!item.starDisplay.empty()) {
                    EXPECT_EQ(onScreen(item.starDisplay), here) << item.starDisplay;
                    if (here) {
                        // This test stores no score, so each display must be in its unscored
                        // state.
                        EXPECT_EQ(stars(item.starDisplay), 1) << item.starDisplay;
                    }
                }
            }
            for (const catalogue::NavButton& nav : page.navButtons)
                EXPECT_EQ(onScreen(nav.name), nav.position == position) << nav.name;
        }
    }
}

// Back leaves the page altogether, even from position 2: it goes to the hub, not to position 1,
// and the key and the button must agree.
TEST_F(LessonPages, BackFromALaterPositionShowsTheHub) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "back button");
        show("p6_2");
        ASSERT_TRUE(app_.tap("bnext1"));
        ASSERT_EQ(positionInPage(), 2);
        if (key) {
            app_.backKey();
        } else {
            ASSERT_TRUE(app_.tap("back"));
        }
        EXPECT_EQ(app_.label(), "PLANET6");
    }
}

TEST_F(LessonPages, StarsShowStoredScoresFromTheNextSetUp) {
    // Never done: state 1.
    show("p6_2");
    // r_f2_s12 and r_f2_i12 are on the second position, so the page has to be advanced before
    // either can be checked or tapped.
    ASSERT_TRUE(app_.tap("bnext1"));
    EXPECT_EQ(stars("r_f2_s12"), 1);

    // Scored in the player; the return lands on position 1 of the page.
    ASSERT_TRUE(app_.tap("r_f2_i12"));
    storeScore("r_f2_i12", "4");
    // With the player open the label is "loader" and the back key returns to the page; otherwise
    // going to p6_2 directly gives the same fresh set-up.
    if (app_.label() == "loader") {
        app_.backKey();
    } else {
        app_.app().navigation().tarnsationfxto("p6_2");  // no player in this build
    }
    EXPECT_EQ(app_.label(), "p6_2");
    EXPECT_EQ(positionInPage(), 1);
    // The return landed on position 1, so the page must be advanced again before the star can be
    // read.
    ASSERT_TRUE(app_.tap("bnext1"));
    EXPECT_EQ(stars("r_f2_s12"), 5);
    // The neighbouring item was never scored and must not pick up the new star.
    EXPECT_EQ(stars("r_f2_s11"), 1);

    // A score stored while a page is shown appears only at the next set-up.
    show("p5_2");
    storeScore("o_f2_i2", "2");
    storeScore("o_f2_az1", "4");  // a science test: kept under its own id, no display
    EXPECT_EQ(stars("o_f2_s2"), 1);
    show("p5_2");
    // Only the item scored "2" changes, to state 3. The "4" stored for o_f2_az1 must not show on
    // any of the three displays.
    const std::vector<std::pair<const char*, int>> expected = {
        {"o_f2_s1", 1}, {"o_f2_s2", 3}, {"o_f2_s3", 1}};
    for (const auto& [display, state] : expected)
        EXPECT_EQ(stars(display), state) << display;
    EXPECT_EQ(app_.app().database().score("o_f2_az1"), std::optional<std::string>("4"));
}

}  // namespace
}  // namespace miraty::test
