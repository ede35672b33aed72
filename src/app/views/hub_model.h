#pragma once
// The view-model of one subject hub: one row per tile (a lesson or a science poem) with its
// names, number, caption, colours and cell, laid out by the catalogue's rules, and the lesson's
// state as the lesson library has it. The hub screen (hubs/Hub.qml) draws a tile per row.
#include <QAbstractListModel>
#include <QString>
#include <vector>

#include "catalogue/screen_layout.h"
#include "content/lesson_library.h"

namespace miraty::views {

class HubModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(QString tint READ tint CONSTANT)

  public:
    enum Role {
        ButtonName = Qt::UserRole + 1,
        DownloadName,
        ProgressName,
        Number,
        Caption,
        Face,
        Accent,
        CellX,
        CellY,
        CellWidth,
        CellHeight,
        LessonState,
    };
    // A row's lesson state: Unknown until the hub's set-up has worked it out (both markers
    // hidden, as authored), then the library's state.
    enum Shown { Unknown, NotInstalled, Downloading, Ready, Damaged };
    Q_ENUM(Shown)

    explicit HubModel(const catalogue::Subject& subject, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString label() const;
    QString title() const;
    QString color() const;
    QString tint() const;

    const catalogue::Subject& subject() const { return subject_; }
    const std::vector<catalogue::HubTile>& tiles() const { return tiles_; }
    // The row of a lesson of this hub, or -1.
    int rowOf(int lessonId) const;
    // Sets a row's state (a lesson of another hub changes nothing).
    void setState(int lessonId, content::LessonState state);
    Shown shownState(int lessonId) const;

  private:
    const catalogue::Subject& subject_;
    std::vector<catalogue::HubTile> tiles_;
    std::vector<Shown> states_;
};

}  // namespace miraty::views
