// The stage on the window's whole area: letterboxed in a window or full screen, and turned a
// quarter turn on a portrait screen with pointer input turned with it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixture_install.h"

namespace miraty::test {
namespace {

using platform::qt::QtStage;

struct FitCase {
    const char* name;
    int width, height;  // the window's
    bool fullScreen;
    // Expected: the stage's rectangle on the window and its scale; turned clockwise.
    double left, top, scale;
    bool turned;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

// Where a stage point shows on the window, worked out from the expected placement: turned a
// quarter turn clockwise, the stage's top edge runs down the rectangle's right side.
QPointF expectedWindowPoint(const FitCase& c, QPointF stagePoint) {
    if (c.turned)
        return {c.left + (QtStage::kHeight - stagePoint.y()) * c.scale,
                c.top + stagePoint.x() * c.scale};
    return {c.left + stagePoint.x() * c.scale, c.top + stagePoint.y() * c.scale};
}

// The same point as an unturned letterbox of the same shape would show it.
QPointF unturnedWindowPoint(const FitCase& c, QPointF stagePoint) {
    const double s = std::min(c.width / QtStage::kWidth, c.height / QtStage::kHeight);
    return {(c.width - QtStage::kWidth * s) / 2 + stagePoint.x() * s,
            (c.height - QtStage::kHeight * s) / 2 + stagePoint.y() * s};
}

class ScreenFit : public ::testing::TestWithParam<FitCase> {
  protected:
    void SetUp() override {
        const FitCase& c = GetParam();
        d = fixtureDriver({}, {}, c.fullScreen);
        // The offscreen platform has one screen of one size and keeps a full-screen window at
        // it: the window takes each shape as a plain window, the stage showing as full screen.
        d->stage().window()->setWindowState(Qt::WindowNoState);
        d->stage().window()->resize(c.width, c.height);
        d->processEvents();
        d->stage().gotoAndStop("alpha");
        ASSERT_EQ(d->stage().window()->width(), c.width);
        ASSERT_EQ(d->stage().window()->height(), c.height);
    }
    std::unique_ptr<StageDriver> d;
};

// Fixture screen "alpha": white background, "button" blue at 100,100 (100 x 50), "marker" red
// at 700,100 (40 x 40), the default backdrop around the stage.
const QPointF kButtonCentre(150, 125);
const QPointF kMarkerCentre(720, 120);

TEST_P(ScreenFit, TheStageFillsTheWindowTurnedOnlyWhenFullScreenAndPortrait) {
    const FitCase& c = GetParam();
    QtStage& stage = d->stage();
    EXPECT_EQ(stage.fullScreen(), c.fullScreen);
    EXPECT_EQ(stage.turned(), c.turned);
    for (const QPointF corner : {QPointF(0, 0), QPointF(QtStage::kWidth, 0),
                                 QPointF(0, QtStage::kHeight), kButtonCentre}) {
        const QPointF expected = expectedWindowPoint(c, corner);
        const QPointF shown = stage.stageToWindow(corner);
        EXPECT_NEAR(shown.x(), expected.x(), 0.01) << corner.x() << "," << corner.y();
        EXPECT_NEAR(shown.y(), expected.y(), 0.01) << corner.x() << "," << corner.y();
        const QPointF back = stage.windowToStage(expected);
        EXPECT_NEAR(back.x(), corner.x(), 0.01);
        EXPECT_NEAR(back.y(), corner.y(), 0.01);
    }
    // The stage reaches two opposite edges of the window.
    const double across = (c.turned ? QtStage::kHeight : QtStage::kWidth) * c.scale;
    const double down = (c.turned ? QtStage::kWidth : QtStage::kHeight) * c.scale;
    EXPECT_TRUE(std::abs(across - c.width) < 0.5 || std::abs(down - c.height) < 0.5);
}

TEST_P(ScreenFit, ThePictureShowsTheStageWhereItLiesWithBarsAround) {
    const FitCase& c = GetParam();
    d->displayUpdates(1);
    const QImage picture = d->stage().window()->grabWindow();
    ASSERT_EQ(picture.size(), QSize(c.width, c.height) * picture.devicePixelRatio());
    auto colourAt = [&](QPointF p) { return QColor(picture.pixel(p.toPoint())); };
    EXPECT_EQ(colourAt(expectedWindowPoint(c, kButtonCentre)), QColor("blue"));
    EXPECT_EQ(colourAt(expectedWindowPoint(c, kMarkerCentre)), QColor("red"));
    EXPECT_EQ(colourAt(expectedWindowPoint(c, {640, 600})), QColor("white"));
    // Half-way across each bar: the backdrop.
    const QColor backdrop(QtStage::kDefaultBackdrop);
    const double across = (c.turned ? QtStage::kHeight : QtStage::kWidth) * c.scale;
    const double down = (c.turned ? QtStage::kWidth : QtStage::kHeight) * c.scale;
    if (c.left >= 1) {
        EXPECT_EQ(colourAt({c.left / 2, c.height / 2.0}), backdrop);
        EXPECT_EQ(colourAt({c.left + across + c.left / 2, c.height / 2.0}), backdrop);
    }
    if (c.top >= 1) {
        EXPECT_EQ(colourAt({c.width / 2.0, c.top / 2}), backdrop);
        EXPECT_EQ(colourAt({c.width / 2.0, c.top + down + c.top / 2}), backdrop);
    }
}

TEST_P(ScreenFit, ATapWhereAControlShowsLandsOnItByMouseAndByTouch) {
    const FitCase& c = GetParam();
    struct Click {
        std::string item;
        QPointF at;  // stage point of the event
    };
    std::vector<Click> clicks;
    for (const char* name : {"button", "marker", "background"}) {
        auto item = d->stage().item(name);
        ASSERT_TRUE(item) << name;
        item->onClick("log", [&clicks, name](const platform::PointerEvent& e) {
            clicks.push_back({name, QPointF(e.stageX, e.stageY)});
        });
    }
    for (const InputKind kind : {InputKind::Mouse, InputKind::Touch}) {
        SCOPED_TRACE(kind == InputKind::Mouse ? "mouse" : "touch");
        clicks.clear();
        d->setInputKind(kind);
        d->tapWindowAt(expectedWindowPoint(c, kButtonCentre));
        d->tapWindowAt(expectedWindowPoint(c, kMarkerCentre));
        ASSERT_EQ(clicks.size(), 2u);
        EXPECT_EQ(clicks[0].item, "button");
        EXPECT_EQ(clicks[1].item, "marker");
        // Touch points come in whole window pixels: within a stage unit of the aim.
        for (const auto& [click, aim] :
             {std::pair{clicks[0], kButtonCentre}, std::pair{clicks[1], kMarkerCentre}}) {
            EXPECT_NEAR(click.at.x(), aim.x(), 1.0) << click.item;
            EXPECT_NEAR(click.at.y(), aim.y(), 1.0) << click.item;
        }
        if (c.turned) {
            // Where the button would show unturned, the turned stage has none.
            clicks.clear();
            d->tapWindowAt(unturnedWindowPoint(c, kButtonCentre));
            for (const Click& click : clicks)
                EXPECT_NE(click.item, "button");
        }
    }
}

// A finger moved towards the stage's right, as the pupil holding the device sees it, is a swipe
// to the right: on the upright screen that is down the window.
TEST_P(ScreenFit, SwipesGoTheWayThePupilSeesThem) {
    const FitCase& c = GetParam();
    std::vector<int> swipes;
    d->stage().onSwipe("log", [&swipes](int direction) { swipes.push_back(direction); });
    for (const InputKind kind : {InputKind::Mouse, InputKind::Touch}) {
        SCOPED_TRACE(kind == InputKind::Mouse ? "mouse" : "touch");
        swipes.clear();
        d->setInputKind(kind);
        d->strokeWindow(expectedWindowPoint(c, {500, 360}), expectedWindowPoint(c, {700, 360}));
        d->strokeWindow(expectedWindowPoint(c, {700, 360}), expectedWindowPoint(c, {500, 360}));
        d->strokeWindow(expectedWindowPoint(c, {640, 200}), expectedWindowPoint(c, {640, 500}));
        EXPECT_EQ(swipes, (std::vector<int>{1, -1, 0}));
    }
}

// A device turned while the app runs: the stage turns back and forth with the screen.
TEST(ScreenTurns, TheStageFollowsTheScreenTurningWhileShown) {
    std::unique_ptr<StageDriver> d = fixtureDriver({}, {}, true);
    QQuickWindow* window = d->stage().window();
    window->setWindowState(Qt::WindowNoState);
    for (const auto& [size, turned] :
         {std::pair{QSize(1080, 2340), true}, std::pair{QSize(2340, 1080), false},
          std::pair{QSize(1080, 2340), true}}) {
        window->resize(size);
        d->processEvents();
        EXPECT_EQ(d->stage().turned(), turned) << size.width() << "x" << size.height();
        const QPointF centre = d->stage().stageToWindow({640, 360});
        EXPECT_NEAR(centre.x(), size.width() / 2.0, 0.01);
        EXPECT_NEAR(centre.y(), size.height() / 2.0, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScreenFit,
    ::testing::Values(FitCase{"DesktopWindow", 1280, 720, false, 0, 0, 1, false},
                      FitCase{"PhoneInAWindow", 2340, 1080, false, 210, 0, 1.5, false},
                      FitCase{"PhoneSideways", 2340, 1080, true, 210, 0, 1.5, false},
                      FitCase{"PhoneUpright", 1080, 2340, true, 0, 210, 1.5, true},
                      FitCase{"TallWindowOnADesktop", 1080, 2340, false, 0, 866.25, 0.84375, false},
                      FitCase{"TabletSideways", 2048, 1536, true, 0, 192, 1.6, false},
                      FitCase{"TabletUpright", 1536, 2048, true, 192, 0, 1.6, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace miraty::test
