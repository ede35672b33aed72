// The named items of the start-up screens, the main menu, the player, the report overview
// and the report pages, with the states and places the app relies on.
#include <gtest/gtest.h>

#include <QVariant>

#include "catalogue/catalogue.h"
#include "screen_probe.h"

namespace miraty::test {
namespace {

struct NamedItems {
    const char* label;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
};

TEST(NamedItems, EveryScreenHasItsItems) {
    const NamedItems table[] = {
        {"maina",
         {"karnameh", "friendbt", "helpbt", "sokhanbt", "aboutbt", "exit_app"},
         {"content"}},
        {"loader",
         {"back", "panel_mc", "panel_mc.prog_mc", "panel_mc.prog_mc.drag", "panel_mc.ps_bt",
          "panel_mc.ply_bt", "panel_mc.updnbt", "panel_mc.back"},
         {}},
        {"karnameh",
         {"back", "k_riazi_bt", "k_olum_bt", "k_farsi_bt", "k_ejtemai_bt", "k_dikte_bt",
          "sendscore_bt"},
         {"sendcomp", "errorsend"}},
        {"k_olum", {"back", "kar"}, {}},
        {"k_farsi", {"back", "kar"}, {}},
        {"k_dikte", {"back", "kar"}, {}},
        {"k_riazi", {"back", "kar"}, {}},
        {"k_ejtemai", {"back", "kar"}, {}},
    };
    ScreenProbe probe;
    for (const auto& screen : table) {
        SCOPED_TRACE(screen.label);
        probe.show(screen.label);
        for (const char* name : screen.shown) {
            QQuickItem* item = probe.item(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(item->isVisible()) << name;
            EXPECT_GT(item->width() * item->height(), 0) << name;
        }
        for (const char* name : screen.hidden) {
            QQuickItem* item = probe.item(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_FALSE(item->isVisible()) << name;
        }
        probe.saveScreenshot(screen.label);
    }
}

TEST(NamedItems, StartUpAndMainMenuFields) {
    ScreenProbe probe;
    probe.show(2);
    QQuickItem* percent = probe.item("loader_txt");
    ASSERT_NE(percent, nullptr);
    EXPECT_GE(percent->metaObject()->indexOfProperty("text"), 0);
    EXPECT_NE(probe.item("loadprogress"), nullptr);

    probe.show("maina");
    QQuickItem* bar = probe.item("content.content_prog");
    QQuickItem* text = probe.item("content.content_txt");
    ASSERT_TRUE(bar && text);
    EXPECT_EQ(bar->property("progress").toDouble(), 0.0);
    EXPECT_GE(text->metaObject()->indexOfProperty("text"), 0);
}

TEST(NamedItems, PlayerPanelSitsWhereThePlayerMovesIt) {
    ScreenProbe probe;
    probe.show("loader");
    auto* panel = probe.item("panel_mc");
    auto* knob = probe.item("panel_mc.prog_mc.drag");
    auto* toggle = probe.item("panel_mc.updnbt");
    auto* standaloneBack = probe.item("back");
    ASSERT_TRUE(panel && knob && toggle && standaloneBack);
    EXPECT_DOUBLE_EQ(panel->y(), 540.8);
    EXPECT_EQ(knob->x(), 0);
    EXPECT_EQ(knob->y(), 0);
    EXPECT_EQ(toggle->property("frame").toInt(), 1);
    EXPECT_EQ(standaloneBack->parentItem(), probe.stage().currentScreen());
    // the toggle and the panel's back stay in view at the lowest panel place (650.8)
    for (QQuickItem* item : {toggle, probe.item("panel_mc.back")})
        EXPECT_LE(650.8 + item->y() + item->height(), 720.0) << item->objectName().toStdString();
    // the knob's whole track lies inside the seek bar
    EXPECT_GE(probe.item("panel_mc.prog_mc")->width(), 722.1);
}

TEST(NamedItems, ReportPagesListEveryRowWithFourSlotsReachableByScrolling) {
    const catalogue::Catalogue catalogue("");
    ScreenProbe probe;
    for (const auto& report : catalogue.reportSubjects()) {
        SCOPED_TRACE(report.page);
        probe.show(report.page);
        ASSERT_EQ(probe.stage().currentLabel(), report.page);
        QQuickItem* list = probe.item("kar");
        ASSERT_NE(list, nullptr);
        double bottom = 0;
        for (const auto& row : report.rows) {
            QQuickItem* clip = probe.item("kar." + row.rowClip);
            ASSERT_NE(clip, nullptr) << row.rowClip;
            for (const char* slot : {"a", "b", "c", "d"}) {
                QQuickItem* mark = probe.item("kar." + row.rowClip + "." + slot);
                ASSERT_NE(mark, nullptr) << row.rowClip << "." << slot;
                EXPECT_EQ(mark->property("frame").toInt(), 1);
            }
            bottom = std::max(bottom, clip->y() + clip->height());
        }
        // the list shows within a window that ends above the stage's edge, so no shape of the
        // screen cuts it there; pulled up by the whole range, its last row is in that window
        QQuickItem* window = list->parentItem();
        ASSERT_TRUE(window && window->clip());
        EXPECT_LT(window->y() + window->height(), 720.0);
        EXPECT_GE(window->y(), 196.0) << "below the header";
        EXPECT_LE(list->y() - report.scrollRange + bottom, window->height());
        EXPECT_GT(list->y() - report.scrollRange + bottom, window->height() - 120);
        // the back button lies above the list and its header, in the header's band
        QQuickItem* back = probe.item("back");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->parentItem(), probe.stage().currentScreen());
        EXPECT_EQ(back->parentItem()->childItems().last(), back);
        EXPECT_LE(back->y() + back->height(), 120.0);
    }
    probe.show("k_olum");
    probe.item("kar.k_o_f2m.b")->setProperty("frame", 2);
    probe.saveScreenshot("k_olum");
}

}  // namespace
}  // namespace miraty::test
