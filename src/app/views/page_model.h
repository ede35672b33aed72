#pragma once
// The view-model of one position of a lesson page: one row per item (its button's name, kind,
// caption and cell, and its star display's name and place when it is scored), the page's title
// and part, and its next and previous buttons, and the stars each scored item has now. The
// lesson page screen (pages/LessonPage.qml) draws an item per row.
#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <vector>

#include "catalogue/screen_layout.h"

namespace miraty::views {

class PageModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString part READ part CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(QString tint READ tint CONSTANT)
    // Each {name, next}: the position's next and previous buttons.
    Q_PROPERTY(QVariantList navButtons READ navButtons CONSTANT)

  public:
    enum Role {
        ButtonName = Qt::UserRole + 1,
        Kind,
        Caption,
        CellX,
        CellY,
        CellWidth,
        CellHeight,
        StarName,  // empty for an item without a score
        StarCentreX,
        StarY,
        Stars,  // the star display's frame: 1 for none yet, up to 5 for four stars
    };

    PageModel(const catalogue::Subject& subject, const catalogue::Page& page, int position,
              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const { return title_; }
    QString part() const { return part_; }
    QString color() const { return color_; }
    QString tint() const { return tint_; }
    QVariantList navButtons() const { return navButtons_; }
    const std::vector<catalogue::PageTile>& tiles() const { return tiles_; }
    // Sets the stars of the row's item (as the page's set-up finds its score).
    void setStars(int row, int frame);

  private:
    std::vector<catalogue::PageTile> tiles_;
    std::vector<int> stars_;
    QString title_, part_, color_, tint_;
    QVariantList navButtons_;
};

}  // namespace miraty::views
