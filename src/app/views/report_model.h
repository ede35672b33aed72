#pragma once
// The view-model of one report page: one row per report value (its row clip's name, the
// lesson's caption, and the card's and grade slots' places in the list), the page's title and
// colours and its list's height, and each row's report value. The report page screen
// (report/ReportPage.qml) draws a row per row with the grade slot of its value marked.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "catalogue/screen_layout.h"

namespace miraty::views {

class ReportModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(QString tint READ tint CONSTANT)
    // The tint, transparent: where the fade over the list's lower edge starts.
    Q_PROPERTY(QString clearTint READ clearTint CONSTANT)
    Q_PROPERTY(double listHeight READ listHeight CONSTANT)
    // Whether the list scrolls (and fades at its lower edge).
    Q_PROPERTY(bool scrolls READ scrolls CONSTANT)
    // The grade slots' names ("a" very good .. "d" needs effort) and left edges in a row.
    Q_PROPERTY(QStringList slotNames READ slotNames CONSTANT)
    Q_PROPERTY(QVariantList slotX READ slotX CONSTANT)

  public:
    enum Role {
        RowName = Qt::UserRole + 1,
        Caption,
        RowY,
        Card,
        SlotY,
        SlotHeight,
        FontSize,
        Grade,  // the row's report value, 0 to 4: 4 marks slot `a`, 3 `b`, 2 `c`, 1 `d`
    };

    ReportModel(const catalogue::Subject& subject, const catalogue::ReportSubject& report,
                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const { return title_; }
    QString color() const { return color_; }
    QString tint() const { return tint_; }
    QString clearTint() const { return "#00" + tint_.mid(1); }
    double listHeight() const { return list_.height; }
    bool scrolls() const { return scrolls_; }
    QStringList slotNames() const { return {"a", "b", "c", "d"}; }
    QVariantList slotX() const;
    const std::vector<catalogue::ReportRowTile>& rows() const { return rows_; }
    // Sets the row's report value (as the report card has it when the page is shown).
    void setGrade(int row, int value);

  private:
    std::vector<catalogue::ReportRowTile> rows_;
    std::vector<int> grades_;
    catalogue::ReportList list_;
    QString title_, color_, tint_;
    bool scrolls_ = false;
};

}  // namespace miraty::views
