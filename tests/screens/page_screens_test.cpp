// Every position of every lesson page shows its own item buttons, star displays (state 1)
// and next/previous buttons, and `back`; the items of other positions are not there.
#include <gtest/gtest.h>

#include <QVariant>
#include <set>

#include "catalogue/catalogue.h"
#include "screen_probe.h"

namespace miraty::test {
namespace {

// Shows every position of every page on the stage and checks both sides: what belongs to the
// position is there, and what belongs only to other positions is not. The catalogue supplies the
// names and ScreenProbe finds the items. A second test steps one star display through its states
// and counts the filled stars in its item tree.
TEST(PageScreens, EveryPositionHoldsItsItemsStarsAndButtons) {
    const catalogue::Catalogue catalogue("");
    ScreenProbe probe;
    // A fixed number keeps the loop from passing quietly on a catalogue that has lost pages.
    ASSERT_EQ(catalogue.pages().size(), 107u);
    for (const auto& page : catalogue.pages()) {
        const auto first = probe.stage().positionOf(page.label);
        ASSERT_TRUE(first) << page.label;
        for (int position = 1; position <= page.positions; ++position) {
            SCOPED_TRACE(page.label + " position " + std::to_string(position));
            // A page's positions follow one another on the stage: if the first is 40, position 3
            // is 40 + 3 - 1 = 42. The label check after it catches a step that ran into another
            // page.
            probe.show(*first + position - 1);
            ASSERT_EQ(probe.stage().currentLabel(), page.label);
            EXPECT_NE(probe.item("back"), nullptr);
            // Collects the button names of this position, so that a name used at several positions
            // is not expected to be absent here.
            std::set<std::string> here;
            for (const auto* item : page.itemsAt(position)) {
                here.insert(item->button);
                QQuickItem* button = probe.item(item->button);
                ASSERT_NE(button, nullptr) << item->button;
                EXPECT_TRUE(button->isVisible()) << item->button;
                // Items without a star display have nothing more to check.
                if (item->starDisplay.empty())
                    continue;
                QQuickItem* stars = probe.item(item->starDisplay);
                ASSERT_NE(stars, nullptr) << item->starDisplay;
                EXPECT_EQ(stars->property("frame").toInt(), 1) << item->starDisplay;
            }
            for (const auto* nav : page.navButtonsAt(position))
                EXPECT_NE(probe.item(nav->name), nullptr) << nav->name;
            for (const auto& item : page.items) {
                if (here.count(item.button))
                    continue;
                EXPECT_EQ(probe.item(item.button), nullptr) << item.button << " elsewhere";
            }
            for (const auto& nav : page.navButtons) {
                if (nav.position == position)
                    continue;
                EXPECT_EQ(probe.item(nav.name), nullptr) << nav.name << " elsewhere";
            }
        }
    }
}

TEST(PageScreens, StarDisplaysDrawAllFiveStates) {
    ScreenProbe probe;
    probe.show("p5_2");
    QQuickItem* stars = probe.item("o_f2_s1");
    ASSERT_NE(stars, nullptr);
    for (int frame = 1; frame <= 5; ++frame) {
        stars->setProperty("frame", frame);
        probe.driver().displayUpdates(1);
        EXPECT_TRUE(probe.warnings().isEmpty()) << frame;
        // four stars, frame - 1 of them filled
        int filled = 0;
        // A std::function lets the lambda call itself, which is needed because the stars may sit
        // at any depth below the display.
        std::function<void(QQuickItem*)> count = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                // An item without this property gives an invalid value, so shapes that are not
                // stars are left out of the count.
                const QVariant value = child->property("filled");
                if (value.isValid() && value.toBool())
                    ++filled;
                // Goes deeper whether or not the child itself was counted.
                count(child);
            }
        };
        count(stars);
        // State 1 means no filled star and state 5 means all four.
        EXPECT_EQ(filled, frame - 1) << frame;
    }
    stars->setProperty("frame", 4);
    probe.saveScreenshot("page-p5_2");
    // positionOf gives the page's first position, so adding 1 shows the second.
    probe.show(*probe.stage().positionOf("p6_5") + 1);
    probe.saveScreenshot("page-p6_5-position2");
}

}  // namespace
}  // namespace miraty::test
