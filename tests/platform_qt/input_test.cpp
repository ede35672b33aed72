// Pointer, key and swipe input through the window's event path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_install.h"

namespace miraty::test {
namespace {

// Every case runs with the mouse and with touches.
class InputTest : public ::testing::TestWithParam<InputKind> {
  protected:
    void SetUp() override {
        // The kind is the test parameter, so each case below runs once with the mouse and once
        // with touches.
        d->setInputKind(GetParam());
        d->stage().gotoAndStop("alpha");
    }
    // Attaches three handlers under the one key "log", so a single detachPointer("log") silences
    // them together. A failed ASSERT_TRUE here returns from record() alone; the calling test goes
    // on.
    void record(const std::string& name) {
        auto item = d->stage().item(name);
        ASSERT_TRUE(item) << name;
        // The parameter is a reference, so the lambda copies name to keep the text after record()
        // returns. The logged x is cut to a whole number.
        item->onPress("log", [this, name](const platform::PointerEvent& e) {
            log.push_back("press " + name + " " + std::to_string(int(e.stageX)));
        });
        item->onRelease("log", [this, name](const platform::PointerEvent&) {
            log.push_back("release " + name);
        });
        item->onClick(
            "log", [this, name](const platform::PointerEvent&) { log.push_back("click " + name); });
    }
    std::unique_ptr<StageDriver> d = fixtureDriver();
    std::vector<std::string> log;
};

TEST_P(InputTest, TapPressesReleasesAndClicksTheItemOnce) {
    record("button");
    // Attaching the same keys again leaves one handler each.
    record("button");
    // The offset shows in the log: the button's centre is at stage x 150, so tapping 10 to its
    // right logs 160.
    ASSERT_TRUE(d->tap("button", 10, 0));
    EXPECT_EQ(log,
              (std::vector<std::string>{"press button 160", "release button", "click button"}));
}

TEST_P(InputTest, ReleaseElsewhereIsNoClick) {
    record("button");
    record("marker");
    d->press("button");
    d->release("marker");
    // The release goes to the item under the pointer, not to the one pressed, and neither item
    // gets a click.
    EXPECT_EQ(log, (std::vector<std::string>{"press button 150", "release marker"}));
}

TEST_P(InputTest, TheTopmostItemWithHandlersGetsThePress) {
    record("under");
    d->tap("over");  // "over" has no handlers: the press reaches "under" below it
    // A tap goes on to log its release and click, so the press is the first entry.
    EXPECT_EQ(log.front(), "press under 350");
    log.clear();
    record("over");
    d->tap("over");
    EXPECT_EQ(log.front(), "press over 350");
    log.clear();
    // The handlers stay attached to the hidden item, yet the press passes through to "under" at
    // the same x, 350.
    d->stage().item("over")->setVisible(false);
    d->pressAt(QPointF(350, 150));
    EXPECT_EQ(log.front(), "press under 350");
}

TEST_P(InputTest, DetachedHandlersAndHandlersOnLeftScreensDoNotRun) {
    record("button");
    d->stage().item("button")->detachPointer("log");
    d->tap("button");
    EXPECT_TRUE(log.empty());

    // A click handler that jumps away: the old screen goes while its handler runs.
    d->stage().item("button")->onClick(
        "jump", [this](const platform::PointerEvent&) { d->stage().gotoAndStop("gamma"); });
    d->tap("button");
    EXPECT_EQ(d->stage().currentLabel(), "gamma");
}

TEST_P(InputTest, DragFollowsThePointerWithinBoundsUntilRelease) {
    auto knob = d->stage().item("panel_mc.prog_mc.drag");
    // The bounds let x run from 0 to 300 and hold y at 0. From the start, a move of (120, 40)
    // gives x 120 and y 0, 900 stops at 300 and -50 stops at 0.
    knob->onPress("drag", [&](const platform::PointerEvent&) { knob->startDrag({0, 0, 300, 0}); });
    const QPointF start = *d->centreOf("panel_mc.prog_mc.drag");
    d->pressAt(start);
    d->moveTo(start + QPointF(120, 40));
    EXPECT_EQ(knob->x(), 120);
    EXPECT_EQ(knob->y(), 0);
    d->moveTo(start + QPointF(900, 0));
    EXPECT_EQ(knob->x(), 300);
    d->moveTo(start + QPointF(-50, 0));
    EXPECT_EQ(knob->x(), 0);
    d->moveTo(start + QPointF(60, 0));
    d->releaseAt(start + QPointF(60, 0));
    // The drag ended with the release at 60, so this move to 200 must leave the knob there.
    d->moveTo(start + QPointF(200, 0));
    EXPECT_EQ(knob->x(), 60);
}

TEST_P(InputTest, BackKeyRunsHandlersAndItsDefaultUnlessSuppressed) {
    std::vector<bool> seen;
    d->stage().onKey("shell", [&](platform::KeyEvent& e) { seen.push_back(e.isBack); });
    // The key "shell" is taken, so this handler is not added; if it ran, seen would hold a false.
    d->stage().onKey("shell", [&](platform::KeyEvent&) { seen.push_back(false); });
    d->backKey();
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(d->system().exited());  // nobody suppressed the default: the app ends

    // The first driver's app has already exited, so the suppressed case needs a fresh one. SetUp
    // did not reach this driver, hence the input kind is set again.
    auto other = fixtureDriver();
    other->setInputKind(GetParam());
    int backs = 0;
    other->stage().onKey("shell", [&](platform::KeyEvent& e) {
        if (!e.isBack)
            return;
        e.suppressDefault();
        ++backs;
    });
    other->backKey();
    other->backKey();
    EXPECT_EQ(backs, 2);
    EXPECT_FALSE(other->system().exited());
}

TEST_P(InputTest, SwipesReportTheirHorizontalDirection) {
    std::vector<int> directions;
    d->stage().onSwipe("carousel", [&](int direction) { directions.push_back(direction); });
    // The key is taken here too; a 99 in directions would show that this handler ran.
    d->stage().onSwipe("carousel", [&](int) { directions.push_back(99); });
    d->swipe(1);
    d->swipe(-1);
    d->swipe(0);
    const QPointF c(640, 360);
    const struct {
        QPointF to;
        // 2 marks no swipe because 0 is itself a reported direction, the one for vertical
        // movement. For example (-60, -50) is still horizontal, as 60 exceeds 50, and gives -1,
        // while (45, 80) gives 0.
        int expected;  // 2: no swipe
    } moves[] = {
        {c + QPointF(30, 0), 2},   // too short: a tap, no swipe
        {c + QPointF(60, 20), 1},  // mostly horizontal
        {c + QPointF(-60, -50), -1},
        {c + QPointF(45, 80), 0},  // mostly vertical
    };
    for (const auto& m : moves) {
        d->pressAt(c);
        d->moveTo(m.to);
        d->releaseAt(m.to);
        if (m.expected != 2) {
            EXPECT_EQ(directions.back(), m.expected);
        }
    }
    // Three entries come from swipe() and three from the table. The 30 pixel move is checked here:
    // had it reported anything, there would be a seventh.
    EXPECT_EQ(directions, (std::vector<int>{1, -1, 0, 1, -1, 0}));
    d->stage().detachSwipe("carousel");
    d->swipe(1);
    EXPECT_EQ(directions.size(), 6u);
}

TEST_P(InputTest, ATapRightAfterAScreenChangeDoesNothing) {
    // The first tap leaves the screen; the second, 100 ms later, lands on the next screen.
    d->stage().item("button")->onClick(
        "jump", [this](const platform::PointerEvent&) { d->stage().gotoAndStop("alpha"); });
    int clicks = 0;
    // The point is taken before the jump, so that the later presses land on the same spot whatever
    // the screen does.
    const QPointF at = *d->centreOf("button");
    d->tap("button");
    // The jump replaced the screen's items, so the button is looked up again and the counter goes
    // on the new one.
    d->stage().item("button")->onClick("count", [&](const platform::PointerEvent&) { ++clicks; });
    d->advance(100);
    d->pressNowAt(at);
    d->releaseAt(at);
    EXPECT_EQ(clicks, 0) << "a double tap acts once";
    d->advance(platform::qt::QtPointerInput::kSettleMs);
    d->pressNowAt(at);
    d->releaseAt(at);
    EXPECT_EQ(clicks, 1) << "a later tap acts";
}

TEST_P(InputTest, APressThatBeganBeforeTheScreenCameDoesNothingOnIt) {
    d->advance(1000);
    d->pressNowAt(*d->centreOf("button"));
    // Leaving and coming back while the pointer is down puts a new button under it, one that never
    // saw the press.
    d->stage().gotoAndStop("gamma");
    d->stage().gotoAndStop("alpha");
    record("button");
    // The wait rules out the pause after a screen change as the reason for the silence; what
    // counts is where the press began.
    d->advance(1000);
    d->releaseAt(*d->centreOf("button"));
    EXPECT_TRUE(log.empty()) << log.front();
    // The next press and release make a tap again.
    d->pressNowAt(*d->centreOf("button"));
    d->releaseAt(*d->centreOf("button"));
    EXPECT_EQ(log.back(), "click button");
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputTest, ::testing::Values(InputKind::Mouse, InputKind::Touch),
                         [](const ::testing::TestParamInfo<InputKind>& info) {
                             // The name ends each test's full name, as in
                             // Kinds/InputTest.ReleaseElsewhereIsNoClick/Touch.
                             return info.param == InputKind::Mouse ? "Mouse" : "Touch";
                         });

}  // namespace
}  // namespace miraty::test
