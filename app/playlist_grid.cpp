#include "playlist_grid.h"

#include <QMimeData>

namespace kelvari::app {

QMimeData* PlaylistGrid::mimeData(const QList<QTableWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData; // the drag takes it over
    data->setData(kPlaylistRowFormat, QByteArray::number(items.first()->row()));
    return data;
}

} // namespace kelvari::app
