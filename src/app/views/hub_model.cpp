#include "app/views/hub_model.h"

namespace miraty::views {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

HubModel::Shown shownOf(content::LessonState state) {
    switch (state) {
        case content::LessonState::NotInstalled:
            return HubModel::NotInstalled;
        case content::LessonState::Downloading:
            return HubModel::Downloading;
        case content::LessonState::Ready:
            return HubModel::Ready;
        case content::LessonState::Damaged:
            return HubModel::Damaged;
    }
    return HubModel::Unknown;
}

}  // namespace

HubModel::HubModel(const catalogue::Subject& subject, QObject* parent)
    : QAbstractListModel(parent),
      subject_(subject),
      tiles_(catalogue::hubTiles(subject)),
      states_(tiles_.size(), Unknown) {}

int HubModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant HubModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const catalogue::HubTile& tile = tiles_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case ButtonName:
            return text(tile.lesson->hubButton);
        case DownloadName:
            return text(tile.lesson->downloadMarker());
        case ProgressName:
            return text(tile.lesson->progressMarker());
        case Number:
            return text(tile.number);
        case Caption:
            return text(tile.caption);
        case Face:
            return text(tile.face);
        case Accent:
            return text(tile.accent);
        case CellX:
            return tile.cell.x;
        case CellY:
            return tile.cell.y;
        case CellWidth:
            return tile.cell.width;
        case CellHeight:
            return tile.cell.height;
        case LessonState:
            return int(states_[static_cast<std::size_t>(index.row())]);
        default:
            return {};
    }
}

QHash<int, QByteArray> HubModel::roleNames() const {
    return {{ButtonName, "buttonName"},
            {DownloadName, "downloadName"},
            {ProgressName, "progressName"},
            {Number, "number"},
            {Caption, "caption"},
            {Face, "face"},
            {Accent, "accent"},
            {CellX, "cellX"},
            {CellY, "cellY"},
            {CellWidth, "cellWidth"},
            {CellHeight, "cellHeight"},
            {LessonState, "lessonState"}};
}

QString HubModel::label() const {
    return text(subject_.hubLabel);
}

QString HubModel::title() const {
    return text(subject_.persianName);
}

QString HubModel::color() const {
    return text(catalogue::planetColor(subject_.planet));
}

QString HubModel::tint() const {
    return text(catalogue::planetTint(subject_.planet));
}

int HubModel::rowOf(int lessonId) const {
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].lesson->id == lessonId)
            return static_cast<int>(i);
    return -1;
}

void HubModel::setState(int lessonId, content::LessonState state) {
    const int row = rowOf(lessonId);
    if (row < 0)
        return;
    const Shown shown = shownOf(state);
    if (states_[static_cast<std::size_t>(row)] == shown)
        return;
    states_[static_cast<std::size_t>(row)] = shown;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {LessonState});
}

HubModel::Shown HubModel::shownState(int lessonId) const {
    const int row = rowOf(lessonId);
    return row < 0 ? Unknown : states_[static_cast<std::size_t>(row)];
}

}  // namespace miraty::views
