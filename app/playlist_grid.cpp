#include "playlist_grid.h"

namespace kelvari::app {

PlaylistGrid::PlaylistGrid(const QStringList& lines, QWidget* parent)
    : QTableView(parent), model_(new playlist::PlaylistModel(lines, this)) {
    setModel(model_);
}

} // namespace kelvari::app
