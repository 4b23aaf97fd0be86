// The playlist grid: a table whose rows can be dragged to another place in it.
// A dragged row travels as its number in a format of the player's own, so a
// drop can tell it from anything dragged in from outside.
#pragma once

#include <QTableWidget>

namespace kelvari::app {

inline const QString kPlaylistRowFormat = QStringLiteral("application/x-kelvari-playlist-row");

class PlaylistGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QStringList mimeTypes() const override { return {kPlaylistRowFormat}; }
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
};

} // namespace kelvari::app
