// The hubs' view-models: one per subject of the catalogue, one row per lesson and science poem
// with the names the app wires, cells laid out on the stage apart from each other, and the
// lesson's state as it is set.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "catalogue/catalogue.h"
#include "app/views/hub_models.h"

namespace miraty::test {
namespace {

using views::HubModel;

// Compares the hub models with the catalogue they are built from. One test lists a subject's
// lessons followed by its extras and checks row i of the model against entry i, so the order of
// rows counts as much as their content. The other sends the same state changes to two hubs and
// counts the dataChanged signals, so that a change shows on the lesson's own hub and nowhere else.
// Each test builds its own catalogue and models.
QVariant role(const HubModel& model, int row, HubModel::Role r) {
    return model.data(model.index(row), r);
}

// The comparisons are strict, so cells that only touch do not overlap: with a at x 40 and width
// 100, and b at x 140, the test 140 < 140 is false.
bool overlap(const catalogue::Cell& a, const catalogue::Cell& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(HubModels, OneRowPerLessonAndPoemWithTheNamesTheAppWires) {
    const catalogue::Catalogue catalogue("");
    views::HubModels models(catalogue);
    for (const catalogue::Subject& subject : catalogue.subjects()) {
        SCOPED_TRACE(subject.hubLabel);
        HubModel* model = models.hub(QString::fromStdString(subject.hubLabel));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->title().toStdString(), subject.persianName);
        // Lessons come first and extras after them, which is the row order the model has to keep.
        // The pointers refer into the catalogue, which outlives them.
        std::vector<const catalogue::Lesson*> rows;
        for (const auto& lesson : subject.lessons)
            rows.push_back(&lesson);
        for (const auto& extra : subject.extras)
            rows.push_back(&extra);
        // Must stop the test on a mismatch, because the loop below runs to the model's row count
        // and uses it to index rows.
        ASSERT_EQ(model->rowCount(), static_cast<int>(rows.size()));
        for (int i = 0; i < model->rowCount(); ++i) {
            const catalogue::Lesson& lesson = *rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(role(*model, i, HubModel::ButtonName).toString().toStdString(),
                      lesson.hubButton);
            EXPECT_EQ(role(*model, i, HubModel::DownloadName).toString().toStdString(),
                      lesson.downloadMarker());
            EXPECT_EQ(role(*model, i, HubModel::ProgressName).toString().toStdString(),
                      lesson.progressMarker());
            EXPECT_FALSE(role(*model, i, HubModel::Number).toString().isEmpty());
            // No state has been set on these models yet, so a row has nothing but Unknown to show.
            EXPECT_EQ(role(*model, i, HubModel::LessonState).toInt(), HubModel::Unknown);
            EXPECT_EQ(models.modelOf(lesson.id), model);
            const catalogue::Cell& cell = model->tiles()[static_cast<std::size_t>(i)].cell;
            EXPECT_GE(cell.x, 40);
            EXPECT_LE(cell.x + cell.width, 1240);
            EXPECT_GE(cell.y, 140);
            EXPECT_LE(cell.y + cell.height, 700);
            // Looking back at earlier rows only compares each pair once; four rows give 0 + 1 + 2
            // + 3 = 6 comparisons.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(cell, model->tiles()[static_cast<std::size_t>(j)].cell))
                    << rows[static_cast<std::size_t>(j)]->hubButton;
        }
    }
    EXPECT_EQ(models.hub("maina"), nullptr);
    EXPECT_EQ(models.modelOf(537), nullptr) << "Persian has no lesson 7";
}

TEST(HubModels, ALessonsStateReachesOnlyItsOwnRow) {
    const catalogue::Catalogue catalogue("");
    views::HubModels models(catalogue);
    HubModel& science = *models.model("PLANET5");
    HubModel& social = *models.model("PLANET7");
    // The spies are attached before the first setState, so their counts start at zero and include
    // every step.
    QSignalSpy changes(&science, &QAbstractItemModel::dataChanged);
    QSignalSpy socialChanges(&social, &QAbstractItemModel::dataChanged);
    struct Step {
        int lessonId;
        content::LessonState state;
        HubModel::Shown shown;  // on the science hub's row of lesson 512
        int changed;            // the science model's dataChanged so far
    };
    // The expected count rises only when the shown value changes: the repeated NotInstalled leaves
    // it at 1, and the step for lesson 522 leaves it at 2 because that lesson has no row here.
    const std::vector<Step> steps = {
        {512, content::LessonState::NotInstalled, HubModel::NotInstalled, 1},
        {512, content::LessonState::NotInstalled, HubModel::NotInstalled, 1},
        {512, content::LessonState::Downloading, HubModel::Downloading, 2},
        {522, content::LessonState::Ready, HubModel::Downloading, 2},
        {512, content::LessonState::Ready, HubModel::Ready, 3},
        {512, content::LessonState::Damaged, HubModel::Damaged, 4},
    };
    for (const Step& step : steps) {
        // Both hubs get every step, so each also receives ids that are not its own and has to
        // ignore them without a signal.
        science.setState(step.lessonId, step.state);
        social.setState(step.lessonId, step.state);
        EXPECT_EQ(science.shownState(512), step.shown);
        EXPECT_EQ(changes.count(), step.changed);
    }
    // Of the six steps only the one for 522 concerns this hub, hence a single signal.
    EXPECT_EQ(social.shownState(522), HubModel::Ready);
    EXPECT_EQ(socialChanges.count(), 1);
    EXPECT_EQ(science.shownState(511), HubModel::Unknown);
}

}  // namespace
}  // namespace miraty::test
