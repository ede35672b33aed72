#include "app/views/report_model.h"

namespace miraty::views {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

ReportModel::ReportModel(const catalogue::Subject& subject, const catalogue::ReportSubject& report,
                         QObject* parent)
    : QAbstractListModel(parent),
      rows_(catalogue::reportRows(report)),
      grades_(rows_.size(), 0),
      list_(catalogue::reportList(report)),
      title_(text("کارنامهٔ " + subject.persianName)),
      color_(text(catalogue::planetColor(subject.planet))),
      tint_(text(catalogue::planetTint(subject.planet))),
      scrolls_(report.scrollRange > 0) {}

QVariantList ReportModel::slotX() const {
    QVariantList x;
    for (double left : catalogue::kReportSlotX)
        x.append(left);
    return x;
}

void ReportModel::setGrade(int row, int value) {
    if (row < 0 || row >= rowCount() || grades_[static_cast<std::size_t>(row)] == value)
        return;
    grades_[static_cast<std::size_t>(row)] = value;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Grade});
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const catalogue::ReportRowTile& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case RowName:
            return text(row.row->rowClip);
        case Caption:
            return text(row.caption);
        case RowY:
            return row.y;
        case Card:
            return row.card;
        case SlotY:
            return row.slotY;
        case SlotHeight:
            return row.slotHeight;
        case FontSize:
            return row.fontPixelSize;
        case Grade:
            return grades_[static_cast<std::size_t>(index.row())];
        default:
            return {};
    }
}

QHash<int, QByteArray> ReportModel::roleNames() const {
    return {{RowName, "rowName"},   {Caption, "caption"}, {RowY, "rowY"},
            {Card, "card"},         {SlotY, "slotY"},     {SlotHeight, "slotHeight"},
            {FontSize, "fontSize"}, {Grade, "grade"}};
}

}  // namespace miraty::views
