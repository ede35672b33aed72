// Every hub: `back`, the hidden message box, and per lesson its button with both markers
// authored hidden (the progress marker holding its bar `prog`).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QVariant>
#include <cmath>

#include "catalogue/catalogue.h"
#include "screen_probe.h"

namespace miraty::test {
namespace {

// Loads the hubs into a real window through ScreenProbe and looks up their items by dotted name,
// taking the expected names from the catalogue. It checks first what a freshly shown hub holds,
// then compares grabbed images to prove that markers leave the texts untouched, and last names
// some items that must or must not exist on two hubs. A hub has to be shown before its items are
// looked up, and the image test has to switch markers on and off in a fixed order.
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
        // indexOfProperty gives -1 for an unknown name, so this proves the item has a text
        // property even while the text is empty.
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
            // All three pointers are used below, so a missing item has to end the test here.
            ASSERT_TRUE(button && download && progress);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GT(button->width() * button->height(), 0);
            EXPECT_FALSE(download->isVisible());
            EXPECT_FALSE(progress->isVisible());
            // The bar is looked up through the marker's name, so it must sit inside the marker and
            // not merely somewhere on the screen.
            QQuickItem* bar = probe.item(lesson->progressMarker() + ".prog");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->property("progress").toDouble(), 0.0);
        }
        // no markers beyond the catalogue's lessons (Persian and dictation have no 7 and 12)
        EXPECT_EQ(probe.itemsStartingWith("dl_").size(), rows.size());
        // Together with the lookups above, equal counts mean that no marker exists without a
        // lesson or extra.
        EXPECT_EQ(probe.itemsStartingWith("prog_").size(), rows.size());
    }
}

// Relative luminance and contrast ratio as WCAG defines them.
double luminance(const QColor& c) {
    // Turns a gamma-encoded sRGB channel from 0 to 1 into linear light: 1.0 stays 1.0, while 0.5
    // becomes about 0.214. The short straight segment covers the darkest values.
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the two colours does not matter. White and black give 1.05 / 0.05 = 21, and two
// equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The rectangle a text paints, in window pixels.
QRect paintedRect(QQuickItem* text, QQuickWindow* window) {
    // The content size is that of the laid-out text, which can be narrower than the item holding
    // it.
    const double w = text->property("contentWidth").toDouble();
    const double h = text->property("contentHeight").toDouble();
    // An item 100 wide with text 60 wide starts painting at (100 - 60) / 2 = 20.
    const double x = (text->width() - w) / 2;  // the hubs' texts are centred
    const QRectF scene = text->mapRectToScene(QRectF(x, 0, w, h));
    // Scene coordinates are logical, but the grabbed image is in device pixels, so the rectangle
    // must be scaled before it is used to cut the image. toAlignedRect then rounds outwards, so
    // partly covered pixels at the edges are included.
    const double dpr = window->effectiveDevicePixelRatio();
    return QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect();
}

// Every lesson button of every hub, one and two digits: white number and caption at 4.5:1 at
// least on the lightest part of the face, and neither marker drawing over them (the pixels of
// the number and the caption stay as they are whether a marker shows or not).
TEST(HubScreens, MarkersNeverCoverANumberAndTextsStandOutFromTheirButton) {
    const catalogue::Catalogue catalogue("");
    ScreenProbe probe;
    QQuickWindow* window = probe.stage().window();
    for (const auto& subject : catalogue.subjects()) {
        SCOPED_TRACE(subject.hubLabel);
        probe.show(subject.hubLabel);
        std::vector<const catalogue::Lesson*> rows;
        for (const auto& lesson : subject.lessons)
            rows.push_back(&lesson);
        for (const auto& extra : subject.extras)
            rows.push_back(&extra);
        // Sets one kind of marker on all rows and leaves the other kind alone, then returns a
        // picture of the result. Shown bars are filled to 0.6 so that their filled part is in the
        // picture too.
        auto markers = [&](const std::string& kind, bool shown) {
            for (const auto* lesson : rows) {
                const std::string name =
                    kind == "dl" ? lesson->downloadMarker() : lesson->progressMarker();
                probe.item(name)->setVisible(shown);
                if (QQuickItem* bar = probe.item(name + ".prog"))
                    bar->setProperty("progress", shown ? 0.6 : 0.0);
            }
            probe.driver().displayUpdates(1);
            return window->grabWindow();
        };
        // The reference picture comes first, while the progress markers are still hidden as
        // authored.
        const QImage bare = markers("dl", false);
        const QImage downloads = markers("dl", true);
        // Without hiding these again, the next picture would hold both kinds and a difference
        // could not be put down to one of them.
        markers("dl", false);
        const QImage progresses = markers("prog", true);
        markers("prog", false);
        // Null images compare equal, so a failed grab could let the pixel checks below pass
        // without looking at anything.
        ASSERT_FALSE(bare.isNull());
        for (const auto* lesson : rows) {
            SCOPED_TRACE(lesson->hubButton);
            QQuickItem* button = probe.item(lesson->hubButton);
            const QColor face = button->property("color").value<QColor>();
            const QColor ink = button->property("textColor").value<QColor>();
            // For white ink the limit means a face luminance of at most 1.05 / 4.5 - 0.05, about
            // 0.183.
            EXPECT_GE(contrast(face, ink), 4.5) << face.name().toStdString();
            for (const char* part : {"number", "caption"}) {
                QQuickItem* text = probe.item(lesson->hubButton + "." + part);
                ASSERT_NE(text, nullptr) << part;
                // The contrast was worked out from the button's textColor, so it holds for this
                // text only if the text really uses that colour.
                EXPECT_EQ(text->property("color").value<QColor>(), ink) << part;
                const QRect area = paintedRect(text, window);
                ASSERT_FALSE(area.isEmpty()) << part;
                EXPECT_EQ(bare.copy(area), downloads.copy(area)) << part << " under dl_";
                EXPECT_EQ(bare.copy(area), progresses.copy(area)) << part << " under prog_";
            }
        }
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
    // A lookup that succeeds on the same hub shows that the missing names above are not due to a
    // hub that failed to load.
    EXPECT_NE(probe.item("dl_5317"), nullptr);
}

}  // namespace
}  // namespace miraty::test
