// The report pages' view-models: one per report page of the catalogue, a row per report value
// with its row clip's name and lesson, cards inside the list one below the other, and a list
// that is as tall as its window plus the page's scroll range.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "catalogue/catalogue.h"
#include "app/views/screen_models.h"

namespace miraty::test {
namespace {

using views::ReportModel;

TEST(ReportModels, ARowPerReportValueInAListAsTallAsItsScrollRangeNeeds) {
    const catalogue::Catalogue catalogue("");
    views::ReportModels models(catalogue);
    EXPECT_EQ(models.report("karnameh"), nullptr);
    for (const catalogue::ReportSubject& report : catalogue.reportSubjects()) {
        SCOPED_TRACE(report.page);
        ReportModel* model = models.report(QString::fromStdString(report.page));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->scrolls(), report.scrollRange > 0);
        if (report.scrollRange > 0)
            EXPECT_DOUBLE_EQ(model->listHeight(), 516 + report.scrollRange);
        else
            EXPECT_LE(model->listHeight(), 516);
        EXPECT_EQ(model->slotNames(), (QStringList{"a", "b", "c", "d"}));
        ASSERT_EQ(model->rowCount(), static_cast<int>(report.rows.size()));
        double below = 0;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex at = model->index(i);
            EXPECT_EQ(model->data(at, ReportModel::RowName).toString().toStdString(),
                      report.rows[static_cast<std::size_t>(i)].rowClip);
            EXPECT_TRUE(model->data(at, ReportModel::Caption).toString().startsWith("درس "));
            const double y = model->data(at, ReportModel::RowY).toDouble();
            const double card = model->data(at, ReportModel::Card).toDouble();
            const double slotHeight = model->data(at, ReportModel::SlotHeight).toDouble();
            EXPECT_GE(y, below);
            EXPECT_GT(card, slotHeight);
            below = y + card;
        }
        EXPECT_LE(below, model->listHeight());
    }
}

TEST(ReportModels, ARowsGradeIsTheLastValueSet) {
    const catalogue::Catalogue catalogue("");
    views::ReportModels models(catalogue);
    ReportModel& science = *models.report("k_olum");
    QSignalSpy changes(&science, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(science.data(science.index(0), ReportModel::Grade).toInt(), 0);
    for (int value : {4, 4, 1, 0}) {
        science.setGrade(0, value);
        EXPECT_EQ(science.data(science.index(0), ReportModel::Grade).toInt(), value);
    }
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(science.data(science.index(1), ReportModel::Grade).toInt(), 0);
}

}  // namespace
}  // namespace miraty::test
