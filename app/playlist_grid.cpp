#include "playlist_grid.h"

#include <QMimeData>

namespace kelvari::app {

QMimeData* PlaylistGrid::mimeData(const QList<QTableWidgetItem*>& items) const {
    // Cells without an item (the one empty row of an empty list) come as
    // null; a drag that holds no entry carries nothing, and so never starts.
    for (const QTableWidgetItem* item : items) {
        if (!item) continue;
        auto* data = new QMimeData; // the drag takes it over
        data->setData(kPlaylistRowFormat, QByteArray::number(item->row()));
        return data;
    }
    return nullptr;
}

} // namespace kelvari::app
