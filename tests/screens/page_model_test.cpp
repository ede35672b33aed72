// The lesson pages' view-models: one per page and position of the catalogue, a row per item
// with the names the app wires, cells on the stage apart from each other, and the position's
// next and previous buttons.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariantMap>

#include "catalogue/catalogue.h"
#include "app/views/screen_models.h"

namespace miraty::test {
namespace {

using views::PageModel;

// Compares the page models with the catalogue, position by position, and then follows the stars of
// one row. Models are looked up by page label and a position that counts from 1, and their rows
// and navigation buttons must keep the catalogue's order because they are compared index by index.
// The stars test relies on dataChanged being sent only when a value really changes.
TEST(PageModels, ARowPerItemOfEachPositionWithTheNamesTheAppWires) {
    const catalogue::Catalogue catalogue("");
    views::PageModels models(catalogue);
    for (const catalogue::Page& page : catalogue.pages()) {
        SCOPED_TRACE(page.label);
        const QString label = QString::fromStdString(page.label);
        // The positions just outside the range, 0 and one past the last, must give no model. For a
        // page with three positions these are 0 and 4.
        EXPECT_EQ(models.page(label, 0), nullptr);
        EXPECT_EQ(models.page(label, page.positions + 1), nullptr);
        for (int position = 1; position <= page.positions; ++position) {
            SCOPED_TRACE(position);
            PageModel* model = models.page(label, position);
            ASSERT_NE(model, nullptr);
            EXPECT_FALSE(model->title().isEmpty());
            // The part text is there to tell positions apart, so it must be empty exactly when the
            // page has a single position.
            EXPECT_EQ(model->part().isEmpty(), page.positions == 1);
            const auto items = page.itemsAt(position);
            // The loop indexes items by the model's row count, so a difference has to end the test
            // first.
            ASSERT_EQ(model->rowCount(), static_cast<int>(items.size()));
            for (int i = 0; i < model->rowCount(); ++i) {
                const catalogue::PageItem& item = *items[static_cast<std::size_t>(i)];
                const QModelIndex at = model->index(i);
                EXPECT_EQ(model->data(at, PageModel::ButtonName).toString().toStdString(),
                          item.button);
                // An item may have no star display; its name is then empty in the catalogue and
                // must be empty in the model too.
                EXPECT_EQ(model->data(at, PageModel::StarName).toString().toStdString(),
                          item.starDisplay);
                EXPECT_FALSE(model->data(at, PageModel::Caption).toString().isEmpty());
                const catalogue::Cell& cell = model->tiles()[static_cast<std::size_t>(i)].button;
                EXPECT_GE(cell.x, 40);
                EXPECT_LE(cell.x + cell.width, 1240);
                EXPECT_GE(cell.y, 135);
                EXPECT_LE(cell.y + cell.height, 705);
                for (int j = 0; j < i; ++j) {
                    const catalogue::Cell& other =
                        model->tiles()[static_cast<std::size_t>(j)].button;
                    // Two cells overlap only if their ranges meet on both axes. Strict comparisons
                    // let neighbours share an edge, and looking at earlier rows only takes each
                    // pair once.
                    EXPECT_FALSE(cell.x < other.x + other.width && other.x < cell.x + cell.width &&
                                 cell.y < other.y + other.height && other.y < cell.y + cell.height);
                }
            }
            const auto navs = page.navButtonsAt(position);
            const QVariantList shown = model->navButtons();
            // Both lists are read with the same index below, so their sizes must agree.
            ASSERT_EQ(shown.size(), static_cast<qsizetype>(navs.size()));
            for (std::size_t n = 0; n < navs.size(); ++n) {
                const QVariantMap nav = shown[static_cast<qsizetype>(n)].toMap();
                EXPECT_EQ(nav["name"].toString().toStdString(), navs[n]->name);
                EXPECT_EQ(nav["next"].toBool(), navs[n]->next);
            }
        }
    }
}

TEST(PageModels, AnItemsStarsAreTheLastSetAndHeardOnce) {
    const catalogue::Catalogue catalogue("");
    views::PageModels models(catalogue);
    PageModel& page = *models.page("p5_2", 1);
    QSignalSpy changes(&page, &QAbstractItemModel::dataChanged);
    // The checks below read row 1 as well as row 0, so the page needs at least two rows.
    ASSERT_GT(page.rowCount(), 1);
    EXPECT_EQ(page.data(page.index(0), PageModel::Stars).toInt(), 1);
    // Starting from 1, the values 3, 5 and 1 are changes and the second 3 is not, which makes
    // three signals. Ending on 1 also shows that a row can go back to its first state.
    for (int frame : {3, 3, 5, 1}) {
        page.setStars(0, frame);
        EXPECT_EQ(page.data(page.index(0), PageModel::Stars).toInt(), frame);
    }
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(page.data(page.index(1), PageModel::Stars).toInt(), 1) << "no other row changed";
    // The row count is the first index past the end, so this call must change nothing and send no
    // signal.
    page.setStars(page.rowCount(), 4);  // no such row
    EXPECT_EQ(changes.count(), 3);
}

}  // namespace
}  // namespace miraty::test
