// Every hub: `back`, the hidden message box, and per lesson its button with both markers
// authored hidden (the progress marker holding its bar `prog`).
#include <gtest/gtest.h>

#include <QVariant>

#include "catalogue/catalogue.h"
#include "screen_probe.h"

namespace miraty::test {
namespace {

TEST(HubScreens, HoldEveryLessonWithHiddenMarkers) {
    const catalogue::Catalogue catalogue("");
    ScreenProbe probe;
    for (const auto& subject : catalogue.subjects()) {
        SCOPED_TRACE(subject.hubLabel);
        probe.show(subject.hubLabel);
        ASSERT_EQ(probe.stage().currentLabel(), subject.hubLabel);
        EXPECT_NE(probe.item("back"), nullptr);
        QQuickItem* box = probe.item("msg_box");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isVisible());
        QQuickItem* text = probe.item("msg_box.msg_txt");
        ASSERT_NE(text, nullptr);
        EXPECT_GE(text->metaObject()->indexOfProperty("text"), 0);

        std::vector<const catalogue::Lesson*> rows;
        for (const auto& lesson : subject.lessons)
            rows.push_back(&lesson);
        for (const auto& extra : subject.extras)
            rows.push_back(&extra);
        for (const auto* lesson : rows) {
            SCOPED_TRACE(lesson->hubButton);
            QQuickItem* button = probe.item(lesson->hubButton);
            QQuickItem* download = probe.item(lesson->downloadMarker());
            QQuickItem* progress = probe.item(lesson->progressMarker());
            ASSERT_TRUE(button && download && progress);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GT(button->width() * button->height(), 0);
            EXPECT_FALSE(download->isVisible());
            EXPECT_FALSE(progress->isVisible());
            QQuickItem* bar = probe.item(lesson->progressMarker() + ".prog");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->property("progress").toDouble(), 0.0);
        }
        // no markers beyond the catalogue's lessons (Persian and dictation have no 7 and 12)
        EXPECT_EQ(probe.itemsStartingWith("dl_").size(), rows.size());
        EXPECT_EQ(probe.itemsStartingWith("prog_").size(), rows.size());
    }
}

TEST(HubScreens, ScienceHubCarriesThePoemsAndPersianHubHasNoLessonSeven) {
    ScreenProbe probe;
    probe.show("PLANET5");
    for (const char* name :
         {"sh_olum1", "sh_olum2", "sh_olum3", "dl_5115", "prog_5117", "o_f12", "dl_5112"})
        EXPECT_NE(probe.item(name), nullptr) << name;
    EXPECT_EQ(probe.itemsStartingWith("dl_").size(), 15u);
    probe.saveScreenshot("hub-PLANET5");

    probe.show("PLANET2");
    for (const char* name : {"ns_f7", "dl_537", "prog_537", "ns_f12", "dl_5312"})
        EXPECT_EQ(probe.item(name), nullptr) << name;
    EXPECT_NE(probe.item("dl_5317"), nullptr);
}

}  // namespace
}  // namespace miraty::test
