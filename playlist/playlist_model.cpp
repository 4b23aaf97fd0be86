#include "playlist_model.h"

#include "playlist_view.h"

#include <QMimeData>

#include <algorithm>

namespace kelvari::playlist {

void PlaylistModel::rebuilt() {
    beginResetModel();
    endResetModel();
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::max<qsizetype>(1, lines_.size()));
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= lines_.size()) return {};
    const GridRow row = RowOf(lines_, index.row());
    switch (index.column()) {
    case 0:
        return row.number;
    case 1:
        return row.name;
    case 2:
        return row.duration;
    default:
        return {};
    }
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case 0:
        return QStringLiteral("序号");
    case 1:
        return QStringLiteral("歌曲名称");
    case 2:
        return QStringLiteral("时长");
    default:
        return {};
    }
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return index.row() < lines_.size() ? shown | Qt::ItemIsDragEnabled : shown;
}

QMimeData* PlaylistModel::mimeData(const QModelIndexList& indexes) const {
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.row() >= lines_.size()) continue;
        auto* data = new QMimeData; // the drag takes it over
        data->setData(kPlaylistRowFormat, QByteArray::number(index.row()));
        return data;
    }
    return nullptr;
}

} // namespace kelvari::playlist
