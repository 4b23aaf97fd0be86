// The playlist view's model: a table over the playlist's lines themselves,
// with no object per cell, so that a list of a hundred thousand entries costs
// what its lines cost. Each cell is worked out when the view asks for it,
// which it does only for the rows on screen. A rebuild is the model telling
// the view that everything changed.
//
// Rows are counted as the view counts them, from 0: data row r shows line r.
// An empty list shows one empty row, since a view with a header always has a
// row under it; that row can be selected but carries nothing to drag.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace kelvari::playlist {

// What a dragged row travels as: its number, in a format of the player's own,
// so a drop can tell it from anything dragged in from outside.
inline const QString kPlaylistRowFormat = QStringLiteral("application/x-kelvari-playlist-row");

class PlaylistModel : public QAbstractTableModel {
public:
    // `lines` is the playlist the window edits; it must outlive the model.
    explicit PlaylistModel(const QStringList& lines, QObject* parent = nullptr)
        : QAbstractTableModel(parent), lines_(lines) {}

    // The lines changed, any of them: the view asks afresh.
    void rebuilt();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override { return {kPlaylistRowFormat}; }
    // The first of `indexes` that stands for a line; nullptr when none does
    // (the empty row), so no drag starts.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override {
        return Qt::MoveAction | Qt::CopyAction;
    }

private:
    const QStringList& lines_;
};

} // namespace kelvari::playlist
