#include "app/views/page_model.h"

#include <QVariantMap>

namespace miraty::views {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

PageModel::PageModel(const catalogue::Subject& subject, const catalogue::Page& page, int position,
                     QObject* parent)
    : QAbstractListModel(parent),
      tiles_(catalogue::pageTiles(page, position)),
      stars_(tiles_.size(), 1),
      title_(text(catalogue::pageTitle(subject, page))),
      part_(text(catalogue::pagePart(page, position))),
      color_(text(catalogue::planetColor(subject.planet))),
      tint_(text(catalogue::planetTint(subject.planet))) {
    for (const catalogue::NavButton* nav : page.navButtonsAt(position))
        navButtons_.append(QVariantMap{{"name", text(nav->name)}, {"next", nav->next}});
}

void PageModel::setStars(int row, int frame) {
    if (row < 0 || row >= rowCount() || stars_[static_cast<std::size_t>(row)] == frame)
        return;
    stars_[static_cast<std::size_t>(row)] = frame;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Stars});
}

int PageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant PageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const catalogue::PageTile& tile = tiles_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case ButtonName:
            return text(tile.item->button);
        case Kind:
            return text(tile.kind);
        case Caption:
            return text(tile.caption);
        case CellX:
            return tile.button.x;
        case CellY:
            return tile.button.y;
        case CellWidth:
            return tile.button.width;
        case CellHeight:
            return tile.button.height;
        case StarName:
            return text(tile.item->starDisplay);
        case StarCentreX:
            return tile.starCentreX;
        case StarY:
            return tile.starY;
        case Stars:
            return stars_[static_cast<std::size_t>(index.row())];
        default:
            return {};
    }
}

QHash<int, QByteArray> PageModel::roleNames() const {
    return {{ButtonName, "buttonName"}, {Kind, "kind"},         {Caption, "caption"},
            {CellX, "cellX"},           {CellY, "cellY"},       {CellWidth, "cellWidth"},
            {CellHeight, "cellHeight"}, {StarName, "starName"}, {StarCentreX, "starCentreX"},
            {StarY, "starY"},           {Stars, "stars"}};
}

}  // namespace miraty::views
