// The hand-written screens as a pupil with a screen reader, a keyboard or a switch meets
// them: every control is a named accessible object whose press action does what a tap does,
// Tab and Enter reach and press every control, the focus ring stands out, Space and the arrows
// work the player, and the back key keeps its one back step.
#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "access/access_support.h"
#include "platform/files.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_keyboard_focus.h"
#include "support/movie_bundles.h"

namespace miraty::test {
namespace {

// Put in storage and then opened by the same path, so the player finds the movie that was put
// there.
const std::string kLesson = "orvane/miraty/olum/f2/o_f2_a1.mmv";

// Brings the app to a hand-written screen as a pupil gets there: the main menu with its packs
// in place, the report card from it, the player opened from the science hub.
bool reach(AppFixture& app, const std::string& label) {
    QAccessible::setActive(true);  // as when a screen reader runs
    app.putSharedPacks();
    // Each step that does not arrive answers false. The tests assert on the answer, so a bad start
    // ends a test before its real checks run on the wrong screen.
    if (!app.runUntilLabel("maina"))
        return false;
    app.advance(1000);  // the splash comes off
    if (label == "maina")
        return true;
    if (label == "karnameh") {
        app.tap("karnameh");
        return app.runUntilLabel("karnameh");
    }
    if (label == "PLANET5" || label == "p5_2" || label == "k_olum") {
        // the hubs, lesson pages and report pages as the app shows them
        app.app().mainMenu().takeDownCarousel();
        // This way in jumps by label instead of tapping through the menu, so the carousel is taken
        // down by hand first.
        app.app().navigation().tarnsationfxto(label);
        app.displayUpdates(2);
        return app.label() == label;
    }
    if (label == "loader") {
        // Going through PLANET1 gives the player a screen to go back to: the press table expects
        // panel_mc.back to show PLANET1 again.
        app.tap("PLANET1");
        if (!app.runUntilLabel("PLANET1"))
            return false;
        app.putLessonMovie(kLesson, sampleMovie("olum/f2/o_f2_a1.mmv"));
        app.app().player().openLessonMovie(kLesson, "", true);
        // The loader is stopped below, so the movie has to be loaded by then; a load that does not
        // finish fails the reach.
        if (!app.waitUntil([&] { return app.session().loader->loaded(); }))
            return false;
        app.session().loader->stop();  // the knob stands still: the reading order stays
        app.displayUpdates(2);
        return app.label() == "loader";
    }
    // A label not handled above fails here, rather than leaving the main menu to be tested under
    // another name.
    return false;
}

// Looks the item up afresh on each call, so a test can ask again after a screen has been shown
// anew instead of holding on to an old pointer.
QQuickItem* named(AppFixture& app, const std::string& name) {
    return platform::qt::quickItemOf(app.stage().item(name).get());
}

// Controls, focused item and ring are all read from the stage's own focus keeper, whose focus the
// keys sent to the window are expected to move.
platform::qt::QtKeyboardFocus& focus(AppFixture& app) {
    return app.stage().keyboardFocus();
}

// Both tests that go over whole screens loop over this list. Each name must be one that reach()
// handles, or its assertion fails.
const std::vector<std::string> kScreens = {"maina",   "karnameh", "loader",
                                           "PLANET5", "p5_2",     "k_olum"};

TEST(AccessibleControls, EveryControlOfEveryScreenKindIsANamedPersianButton) {
    for (const std::string& screen : kScreens) {
        SCOPED_TRACE(screen);
        // A fresh app for each screen, so no focus or state carries over from the one before.
        AppFixture app(AppFixture::Network::None);
        ASSERT_TRUE(reach(app, screen));
        const std::vector<QQuickItem*> controls = focus(app).controls();
        // The floor keeps the loop below from passing on an empty or nearly empty list; k_olum has
        // to offer just one control, the others five.
        EXPECT_GE(controls.size(), screen == "k_olum" ? 1u : 5u);
        // The controls come from the keyboard's side and this tree from the screen reader's side;
        // the test holds the two views against each other.
        const std::vector<QAccessibleInterface*> tree = accessibleTree(app);
        for (QQuickItem* control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            if (app.stage().registry().scrollBounds(control))
                continue;  // a list: its rows are read, Up and Down scroll it
            QAccessibleInterface* a11y = accessibleOf(control);
            ASSERT_NE(a11y, nullptr) << "no accessible object";
            EXPECT_EQ(a11y->role(), QAccessible::Button);
            const QString name = a11y->text(QAccessible::Name);
            EXPECT_TRUE(persian(name)) << name.toStdString();
            ASSERT_NE(a11y->actionInterface(), nullptr);
            EXPECT_TRUE(a11y->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
            EXPECT_TRUE(a11y->state().focusable);
            // Qt keeps one interface for an object, so comparing pointers is enough to find it in
            // the tree.
            EXPECT_NE(std::find(tree.begin(), tree.end(), a11y), tree.end())
                << "a screen reader walking the window finds it";
            // asked for the object at its middle, the window's tree answers it (or what is
            // inside it)
            const QPointF middle =
                app.stage().stageToWindow(focus(app).boundsOnStage(control).center());
            QAccessibleInterface* window =
                QAccessible::queryAccessibleInterface(app.stage().window());
            // childAt() takes screen coordinates, so the middle goes from stage units to window
            // units and then to global ones.
            QAccessibleInterface* at = window->childAt(
                static_cast<int>(app.stage().window()->mapToGlobal(middle.toPoint()).x()),
                static_cast<int>(app.stage().window()->mapToGlobal(middle.toPoint()).y()));
            EXPECT_NE(at, nullptr) << "nothing at its middle";
        }
        // headers and messages are text
        const bool hasText = std::any_of(tree.begin(), tree.end(), [](QAccessibleInterface* a) {
            return a->role() == QAccessible::StaticText && persian(a->text(QAccessible::Name));
        });
        EXPECT_TRUE(hasText);
    }
}

// One way from a screen to the next. The press action and the keys are tested on the same table,
// so both are held to the same results.
struct Press {
    std::string screen;   // where it starts
    std::string control;  // the control pressed
    std::string shows;    // the label shown after the press, as after a tap
};

// The chevron_left row starts and ends on maina, so it shows that the press stays on the menu, not
// that the carousel turned.
const std::vector<Press> kPresses = {
    {"maina", "karnameh", "karnameh"},   {"maina", "PLANET1", "PLANET1"},
    {"maina", "chevron_left", "maina"},  {"karnameh", "back", "maina"},
    {"karnameh", "k_olum_bt", "k_olum"}, {"loader", "panel_mc.back", "PLANET1"},
    {"PLANET5", "back", "maina"},        {"p5_2", "back", "PLANET5"},
    {"k_olum", "back", "karnameh"},
};

TEST(AccessibleControls, APressActionDoesWhatATapDoes) {
    for (const Press& p : kPresses) {
        SCOPED_TRACE(p.screen + " " + p.control);
        AppFixture app(AppFixture::Network::None);
        ASSERT_TRUE(reach(app, p.screen));
        QQuickItem* control = named(app, p.control);
        ASSERT_NE(control, nullptr);
        QAccessibleInterface* a11y = accessibleOf(control);
        ASSERT_NE(a11y, nullptr);
        ASSERT_NE(a11y->actionInterface(), nullptr);
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Events and one display update are let through before the label is read, so a screen
        // change the press has queued counts too.
        app.processEvents();
        app.displayUpdates(1);
        EXPECT_EQ(app.label(), p.shows);
    }
    // the right chevron moves the carousel on a planet, as a tap on it does
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "maina"));
    accessibleOf(named(app, "chevron_right"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    app.processEvents();
    // Checked by the carousel's index rather than the label: one press from the menu as reached
    // must give index 1.
    EXPECT_EQ(app.carousel().index, 1);
}

TEST(KeyboardWalk, TabReachesEveryControlInReadingOrderAndEnterPressesIt) {
    for (const std::string& screen : kScreens) {
        SCOPED_TRACE(screen);
        AppFixture app(AppFixture::Network::None);
        ASSERT_TRUE(reach(app, screen));
        const std::vector<QQuickItem*> controls = focus(app).controls();
        ASSERT_FALSE(controls.empty());
        EXPECT_EQ(focus(app).focused(), nullptr) << "no focus before a key";
        EXPECT_FALSE(focus(app).ring()->isVisible()) << "no ring: the pictures stay as they were";
        std::vector<QQuickItem*> walked;
        // Exactly as many Tabs as there are controls: the walked list can equal the controls only
        // if each press moves on by one, with none skipped or met twice.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            sendKey(app, Qt::Key_Tab);
            walked.push_back(focus(app).focused());
            // the ring lies around the focused control
            app.displayUpdates(1);
            QQuickItem* ring = focus(app).ring();
            ASSERT_TRUE(ring->isVisible());
            const QRectF around(ring->position(), ring->size());
            // The ring has to hold the whole control, not just touch it, and both rectangles are
            // compared in stage units.
            EXPECT_TRUE(around.contains(focus(app).boundsOnStage(walked.back())));
        }
        EXPECT_EQ(walked, controls) << "each control once, in reading order";
        // The walk ended on the last control. With controls A, B and C it stands on C, this Tab
        // gives A, and the Backtab after it gives C again.
        sendKey(app, Qt::Key_Tab);
        EXPECT_EQ(focus(app).focused(), controls.front()) << "Tab goes round";
        sendKey(app, Qt::Key_Backtab);
        EXPECT_EQ(focus(app).focused(), controls.back());
        if (screen == "loader")
            continue;                // the player's arrows seek
        // Focus is on the last control here, so one step forward wraps to the first, and Right
        // wraps back to the last.
        sendKey(app, Qt::Key_Left);  // forward, in the reading direction
        EXPECT_EQ(focus(app).focused(), controls.front());
        sendKey(app, Qt::Key_Right);
        EXPECT_EQ(focus(app).focused(), controls.back());
    }
    // reading order on the main menu: the top row from the right, the bottom row from the right
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "maina"));
    std::vector<std::string> order;
    for (QQuickItem* c : focus(app).controls())
        order.push_back(c->objectName().toStdString());
    // The whole order is spelled out, so adding, removing or moving a control on the menu means
    // changing this list as well.
    const std::vector<std::string> expected = {"karnameh", "exit_app",     "chevron_right",
                                               "PLANET1",  "chevron_left", "aboutbt",
                                               "helpbt",   "sokhanbt",     "friendbt"};
    EXPECT_EQ(order, expected);
}

TEST(KeyboardWalk, EnterAndSpacePressTheFocusedControlAndEscapeKeepsTheBackStep) {
    for (const Press& p : kPresses) {
        // A new app for each row and key, since a press can change the screen. Nine rows with two
        // keys, less Space on the one player row, make 17 runs.
        for (int key : {Qt::Key_Return, Qt::Key_Space}) {
            if (key == Qt::Key_Space && p.screen == "loader")
                continue;  // the player's Space pauses and plays
            SCOPED_TRACE(p.screen + " " + p.control + " key " + std::to_string(key));
            AppFixture app(AppFixture::Network::None);
            ASSERT_TRUE(reach(app, p.screen));
            QQuickItem* control = named(app, p.control);
            ASSERT_NE(control, nullptr);
            // Twenty Tabs at most, so a control that never gets the focus ends in the failed
            // assertion below and not in an endless loop.
            for (int i = 0; i < 20 && focus(app).focused() != control; ++i)
                sendKey(app, Qt::Key_Tab);
            ASSERT_EQ(focus(app).focused(), control) << "Tab reaches it";
            sendKey(app, key);
            app.displayUpdates(1);
            EXPECT_EQ(app.label(), p.shows);
            // A row that stays on its screen, such as chevron_left, is left out: no new screen
            // came up whose first control should take the focus.
            if (p.shows != p.screen) {
                ASSERT_NE(focus(app).focused(), nullptr)
                    << "the next screen's first control has the focus";
                EXPECT_EQ(focus(app).focused(), focus(app).controls().front());
            }
        }
    }
    // Escape is the back step, focus or not
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "karnameh"));
    sendKey(app, Qt::Key_Tab);
    sendKey(app, Qt::Key_Escape);
    EXPECT_EQ(app.label(), "maina");
    // Index 4 is set to differ from the 5 expected at the end. PLANET6 sits at index 5, counting
    // from 0, so the last check shows that the way back moved the carousel to the planet just
    // left.
    app.carousel().index = 4;
    app.app().mainMenu().takeDownCarousel();
    app.app().navigation().tarnsationfxto("PLANET6");
    sendKey(app, Qt::Key_Escape);
    EXPECT_EQ(app.label(), "maina");
    EXPECT_EQ(app.carousel().index, 5);
}

// Whether the ring around the focused control stands out in a picture of the window: its
// dark and white bands apart, and one of them against what lies just outside, all along its
// top and bottom edges. Answers how many points were looked at.
int checkRing(AppFixture& app, const QImage& shot) {
    QQuickItem* ring = focus(app).ring();
    const QRectF r(ring->position(), ring->size());
    const double band = platform::qt::QtKeyboardFocus::kRingBand;
    int checked = 0;
    // Twenty units at each end are left out to keep clear of the corners. A ring from x 100 to 200
    // is sampled at 120, 135, 150 and 165, on two edges, so at most 8 points are counted.
    for (double x = r.left() + 20; x < r.right() - 20; x += 15) {
        for (const bool top : {true, false}) {
            const double edge = top ? r.top() : r.bottom();
            // Points into the ring, down from the top edge and up from the bottom one, so the same
            // offsets serve both edges.
            const double in = top ? 1 : -1;
            // Goes from stage units to window units to picture pixels. A grab can be finer than
            // the window: at a device pixel ratio of 2, window x 50 is pixel 100. A point off the
            // picture gives no colour.
            const auto px = [&](double y) -> std::optional<QColor> {
                const QPointF w = app.stage().stageToWindow(QPointF(x, y));
                const QPoint p(static_cast<int>(w.x() * shot.devicePixelRatio()),
                               static_cast<int>(w.y() * shot.devicePixelRatio()));
                if (!shot.rect().contains(p))
                    return std::nullopt;
                return shot.pixelColor(p);
            };
            // Distances count from the ring's outer edge. If a band were 4 units wide, the middle
            // of the dark one would lie 2 units in and the middle of the white one 6 units in; the
            // backdrop is read 2 units out.
            const auto dark = px(edge + in * band * 0.5);
            const auto white = px(edge + in * band * 1.5);
            const auto outside = px(edge - in * 2);
            // If one of the three samples is off the picture, the point is passed over without
            // failing. The caller therefore demands a count above zero, or a ring that was never
            // sampled would pass.
            if (!dark || !white || !outside)
                continue;
            ++checked;
            EXPECT_GE(contrast(*dark, *white), 10) << "at x " << x;
            // The better of the two bands counts, so the ring can stand on any backdrop: on black
            // the white band carries it, on white the dark one.
            EXPECT_GE(std::max(contrast(*dark, *outside), contrast(*white, *outside)), 3.0)
                << "at x " << x;
        }
    }
    return checked;
}

// Saves a picture when MIRATY_SCREENS_IMG_DIR names a folder.
void save(const QImage& shot, const std::string& name) {
    // Without the variable nothing is written. The folder has to exist beforehand, as
    // QImage::save() does not make one.
    if (const char* dir = std::getenv("MIRATY_SCREENS_IMG_DIR"))
        shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

TEST(KeyboardWalk, TheFocusRingStandsOutAtEveryShapeAndEveryTextSize) {
    struct Shape {
        std::string name;
        int width, height;
        bool largeText;
    };
    const std::vector<Shape> shapes = {{"desktop", 1280, 720, false},
                                       {"phone", 2340, 1080, false},
                                       {"phone-large-text", 2340, 1080, true},
                                       {"phone-upright", 1080, 2340, true}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The text size is an option, so it has to be set before the app is built; the shape is
        // given to the running window further down.
        AppFixture::Options options;
        options.network = AppFixture::Network::None;
        options.largeText = shape.largeText;
        AppFixture app(options);
        ASSERT_TRUE(reach(app, "maina"));
        app.stage().window()->resize(shape.width, shape.height);
        app.processEvents();
        // Counted after the resize, so that this many Tabs take the focus once round the controls
        // of the shape under test.
        const std::size_t count = focus(app).controls().size();
        for (std::size_t i = 0; i < count; ++i) {
            sendKey(app, Qt::Key_Tab);
            SCOPED_TRACE(focus(app).focused()->objectName().toStdString());
            const QImage shot = picture(app);
            EXPECT_GT(checkRing(app, shot), 0);
            // The first and fourth controls are kept as samples, numbered from 1: focus-desktop-1
            // and focus-desktop-4 for the first shape.
            if (i == 0 || i == 3)
                save(shot, "focus-" + shape.name + "-" + std::to_string(i + 1));
        }
    }
}

TEST(KeyboardWalk, ALessonNotDownloadedIsReachedByItsDownloadMarker) {
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "PLANET5"));
    const std::vector<QQuickItem*> controls = focus(app).controls();
    // The marker dl_512 and the tile o_f2 belong to the same lesson. While the marker shows, it
    // takes the tile's place among the keyboard's stops.
    QQuickItem* marker = named(app, "dl_512");
    QQuickItem* tile = named(app, "o_f2");
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->isVisible()) << "the lesson is not downloaded";
    EXPECT_NE(std::find(controls.begin(), controls.end(), marker), controls.end());
    EXPECT_EQ(std::find(controls.begin(), controls.end(), tile), controls.end())
        << "the tile under its marker is pressed through the marker, as a tap does";
    QAccessibleInterface* a11y = accessibleOf(marker);
    ASSERT_NE(a11y, nullptr);
    EXPECT_TRUE(persian(a11y->text(QAccessible::Description)));
    // Although the keyboard passes the tile by, it still has an accessible object, and its
    // description can be read.
    EXPECT_EQ(accessibleOf(tile)->text(QAccessible::Description).toStdString(), "بارگیری نشده")
        << "the tile tells its state";
    const QString tileName = accessibleOf(tile)->text(QAccessible::Name);
    // The marker's name may say more than the lesson's, so it has to contain the tile's name
    // rather than equal it.
    EXPECT_TRUE(a11y->text(QAccessible::Name).contains(tileName))
        << "the marker names its lesson: " << a11y->text(QAccessible::Name).toStdString();
}

TEST(AccessibleControls, ALessonTileTellsWhetherItIsDownloaded) {
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "PLANET5"));
    // Looks up the tile and its accessible object on each call, because the hub is shown again
    // midway and the text must be the current one.
    const auto state = [&] {
        return accessibleOf(named(app, "o_f2"))->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(state(), "بارگیری نشده");
    // downloading: the progress marker shows instead, its bar at 40 percent
    named(app, "dl_512")->setVisible(false);
    // The markers are switched by hand and nothing is really downloading: the description has to
    // follow what they show, with 0.4 read out as 40 in Persian digits.
    named(app, "prog_512")->setVisible(true);
    named(app, "prog_512.prog")->setProperty("progress", 0.4);
    EXPECT_EQ(state(), "در حال بارگیری، ۴۰ درصد");
    // ready: the lesson's folder is in storage when the hub is shown again
    app.putLessonMovie("orvane/miraty/olum/f2/o_f2_a1.mmv", sampleMovie("olum/f2/o_f2_a1.mmv"));
    // From here the state has to come from the lesson in storage, in place of the progress marker
    // set by hand above.
    app.app().navigation().tarnsationfxto("PLANET5");
    app.displayUpdates(2);
    EXPECT_EQ(state(), "آماده؛ باز کردن درس");
}

TEST(KeyboardWalk, UpAndDownScrollAFocusedList) {
    AppFixture app(AppFixture::Network::None);
    ASSERT_TRUE(reach(app, "k_olum"));
    QQuickItem* list = named(app, "kar");
    ASSERT_NE(list, nullptr);
    // The list's place in the Tab order is left open; ten presses are the limit, and the assertion
    // below catches a list that was not reached.
    for (int i = 0; i < 10 && focus(app).focused() != list; ++i)
        sendKey(app, Qt::Key_Tab);
    ASSERT_EQ(focus(app).focused(), list);
    // Scrolling shows in the list's own y, so its resting place is kept to compare with after each
    // key.
    const double top = list->y();
    sendKey(app, Qt::Key_Down);
    EXPECT_LT(list->y(), top) << "the list moved up: its later rows come into view";
    sendKey(app, Qt::Key_Up);
    // Exactly equal: Up has to undo the whole step that Down made.
    EXPECT_EQ(list->y(), top);
    EXPECT_EQ(focus(app).focused(), list) << "the focus stays on the list";
}

TEST(PlayerKeys, SpacePausesAndPlaysAndTheArrowsSeek) {
    AppFixture app;
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    app.app().mainMenu().takeDownCarousel();
    // This page is shown before the player opens, so that Escape at the end has p5_2 to go back
    // to.
    app.app().navigation().tarnsationfxto("p5_2");
    app.putLessonMovie(kLesson, sampleMovie("olum/f2/o_f2_a1.mmv"));
    app.app().player().openLessonMovie(kLesson, "", true);
    platform::MovieDisplay& movie = *app.session().loader;
    // The seek step below is worked out from the frame count, so a loaded movie is not enough: the
    // count has to be known too.
    ASSERT_TRUE(app.waitUntil([&] { return movie.loaded() && movie.totalFrames() > 0; }));
    // Lets the movie run for a while first, so that Space meets it playing.
    app.advance(500);
    sendKey(app, Qt::Key_Space);
    const int paused = movie.currentFrame();
    app.advance(1000);
    EXPECT_EQ(movie.currentFrame(), paused) << "Space paused it";
    EXPECT_EQ(app.label(), "loader");
    // A twentieth of the movie, but at least one frame: 600 frames give steps of 30, while 12
    // frames would give 0 and are raised to 1.
    const int step = std::max(1, movie.totalFrames() / 20);
    sendKey(app, Qt::Key_Right);
    // A seek past the end is held at the last frame.
    EXPECT_EQ(movie.currentFrame(), std::min(paused + step, movie.totalFrames()));
    sendKey(app, Qt::Key_Left);
    sendKey(app, Qt::Key_Left);
    // Two steps back from where Right led, held at frame 1. With 600 frames and a pause at 15,
    // Right gives 45, the first Left 15, and the second would give -15 and so stops at 1.
    EXPECT_EQ(movie.currentFrame(),
              std::max(1, std::min(paused + step, movie.totalFrames()) - 2 * step));
    // Noted after the seeks, so it serves twice: the frame must stay here while paused, and be
    // passed once Space plays the movie again.
    const int before = movie.currentFrame();
    app.advance(1000);
    EXPECT_EQ(movie.currentFrame(), before) << "seeking keeps a paused movie paused";
    sendKey(app, Qt::Key_Space);
    app.advance(1000);
    EXPECT_GT(movie.currentFrame(), before) << "Space played it again";
    sendKey(app, Qt::Key_Escape);
    EXPECT_EQ(app.label(), "p5_2") << "the back step is unchanged";
}

}  // namespace
}  // namespace miraty::test
