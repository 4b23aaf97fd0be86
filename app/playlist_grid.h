// The playlist grid: a table view over the playlist's own lines (no object
// per cell), whose rows can be dragged to another place in it. It counts rows
// as Qt does, from 0 for the first entry; the window converts to the
// playlist's numbering in one place.
#pragma once

#include "playlist_model.h"

#include <QTableView>

namespace kelvari::app {

using playlist::kPlaylistRowFormat;

class PlaylistGrid : public QTableView {
public:
    // Shows `lines`, which must outlive the grid.
    PlaylistGrid(const QStringList& lines, QWidget* parent);

    // The lines changed: everything is shown afresh.
    void rebuilt() { model_->rebuilt(); }
    int rowCount() const { return model_->rowCount(); }
    int columnCount() const { return model_->columnCount(); }
    int currentRow() const { return currentIndex().row(); }
    void setCurrentCell(int row, int column) { setCurrentIndex(model_->index(row, column)); }
    // What cell (row, column) shows.
    QString text(int row, int column) const {
        return model_->data(model_->index(row, column)).toString();
    }

private:
    playlist::PlaylistModel* model_; // a child of the grid
};

} // namespace kelvari::app
