/*
 * Opens a sample lesson movie in the whole app, taps the panel's toggle and prints its centre, its
 * state just after the tap and one display update later, and the trace lines. Only reaching the
 * main menu is asserted; the rest is output to read on stderr.
 */
#include <gtest/gtest.h>
#include "support/app_fixture.h"
#include "support/movie_bundles.h"
namespace miraty {
TEST(Debug, Tap) {
    test::AppFixture app;
    ASSERT_TRUE(app.runUntilLabel("maina"));
    app.context().ops.tarnsationfxto("p5_2");
    platform::Files::write(app.storagePath("orvane/miraty/olum/f2/o_f2_a1.mmv"), test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    app.context().ops.openLessonMovie("orvane/miraty/olum/f2/o_f2_a1.mmv", "", true);
    app.displayUpdates(2);
    auto c = app.centreOf("panel_mc.updnbt");
    fprintf(stderr, "centre %d %g %g\n", (bool)c, c ? c->x() : 0, c ? c->y() : 0);
    bool t = app.tap("panel_mc.updnbt");
    fprintf(stderr, "tap %d state %d\n", t, app.context().platform.stage.item("panel_mc.updnbt")->state());
    app.displayUpdates(1);
    fprintf(stderr, "state %d\n", app.context().platform.stage.item("panel_mc.updnbt")->state());
    for (auto& l : app.traceLines()) fprintf(stderr, "T %s\n", l.c_str());
}
}
