// Touch targets: every control a pupil taps on every screen takes presses on at least 48 dp
// each way on a 6.5-inch 2340 x 1080 phone held sideways (which shows the stage at 1.5 pixels a
// unit), counting only the part of its hit area on the stage, and no two neighbours' areas
// overlap.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QRectF>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/app_fixture.h"
#include "support/movie_bundles.h"

namespace miraty::test {
namespace {

// 48 dp (48/160 of an inch) on the phone, in stage units.
double minimumUnits() {
    const double ppi = std::hypot(2340.0, 1080.0) / 6.5;
    const double stageScale = std::min(2340.0 / 1280.0, 1080.0 / 720.0);
    return 48.0 / 160.0 * ppi / stageScale;
}

// What presses land on for an item: its own rectangle and everything inside it (a clipping
// item keeps them to itself), in stage coordinates.
QRectF hitBounds(QQuickItem* item, QQuickItem* root) {
    QRectF bounds = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
    if (item->clip())
        return bounds;
    for (QQuickItem* child : item->childItems())
        if (child->isVisible())
            bounds |= hitBounds(child, root);
    return bounds;
}

struct Control {
    QQuickItem* item;
    std::string name;
    QRectF onStage;
};

// The shown controls (items with pointer handlers) and the part of their hit area on the stage.
std::vector<Control> controls(AppFixture& app) {
    std::vector<Control> found;
    QQuickItem* root = app.stage().pointerInput().stageRoot();
    const QRectF stage(0, 0, app.stage().width(), app.stage().height());
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (app.stage().registry().hasHandlers(item)) {
            const QRectF on = hitBounds(item, root) & stage;
            if (!on.isEmpty())
                found.push_back({item, item->objectName().toStdString(), on});
        }
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(root);
    return found;
}

void expectLargeEnough(AppFixture& app, const std::string& screen, std::size_t atLeast) {
    SCOPED_TRACE(screen);
    const std::vector<Control> shown = controls(app);
    EXPECT_GE(shown.size(), atLeast);
    const double least = minimumUnits();
    for (const Control& c : shown) {
        EXPECT_GE(c.onStage.width(), least) << c.name;
        EXPECT_GE(c.onStage.height(), least) << c.name;
    }
    // Hit areas of neighbours never overlap: only a marker lies over its own lesson button
    // (the same tile, the marker on top) and a knob over its own track (the knob on top).
    for (const Control& a : shown) {
        for (const Control& b : shown) {
            if (&a >= &b || !a.onStage.intersects(b.onStage))
                continue;
            EXPECT_TRUE(a.onStage == b.onStage || a.item->isAncestorOf(b.item) ||
                        b.item->isAncestorOf(a.item))
                << a.name << " and " << b.name << " overlap";
        }
    }
}

TEST(TouchTargets, EveryControlIsAtLeast48DpOnAPhoneHeldSidewaysAndApartFromItsNeighbours) {
    ASSERT_NEAR(minimumUnits(), 79.3, 0.1);
    AppFixture app;
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    app.displayUpdates(2);
    // report card, four links, exit, two chevrons, the planets
    expectLargeEnough(app, "maina", 9);

    app.app().mainMenu().takeDownCarousel();
    auto& screens = app.app().navigation();
    for (const auto& subject : app.app().catalogue().subjects()) {
        screens.tarnsationfxto(subject.hubLabel);
        expectLargeEnough(app, subject.hubLabel, 1 + 2 * subject.lessons.size());
    }
    for (const auto& page : app.app().catalogue().pages()) {
        screens.tarnsationfxto(page.label);
        for (int position = 1; position <= page.positions; ++position) {
            if (position > 1)
                app.stage().nextPosition();
            app.displayUpdates(1);
            expectLargeEnough(app, page.label + " position " + std::to_string(position), 2);
        }
    }
    screens.tarnsationfxto("karnameh");
    expectLargeEnough(app, "karnameh", 7);
    for (const auto& report : app.app().catalogue().reportSubjects()) {
        screens.tarnsationfxto(report.page);
        expectLargeEnough(app, report.page, report.scrollRange > 0 ? 2 : 1);
    }

    // The player with its panel at each of its places.
    const std::string movie = "orvane/miraty/olum/f2/o_f2_a1.mmv";
    app.putLessonMovie(movie, sampleMovie("olum/f2/o_f2_a1.mmv"));
    screens.tarnsationfxto("p5_2");
    app.app().player().openLessonMovie(movie, "", true);
    app.displayUpdates(2);
    // panel back, toggle, pause, play, track, knob
    expectLargeEnough(app, "loader, panel raised", 6);
    ASSERT_TRUE(app.tap("panel_mc.updnbt"));
    expectLargeEnough(app, "loader, panel lowered", 2);
    app.backKey();
    app.app().player().openLessonMovie(movie, "o_f2_i1", false);
    app.displayUpdates(2);
    // standalone back, panel back, toggle
    expectLargeEnough(app, "loader without the seek bar", 3);
    app.backKey();
}

}  // namespace
}  // namespace miraty::test
