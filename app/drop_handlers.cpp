// Dropping on the window: files and folders from a file manager onto the
// playlist or the picture, and a playlist row onto another place in it.
#include "main_window.h"

#include "lossless_text.h"
#include "playlist_grid.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace kelvari::app {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

void TForm1::DropFiles(const QStringList& paths) {
    AddResult result;
    if (!paths.isEmpty()) result = AddFiles(paths, true);
    if (result.abandoned) return;
    if (result.failures + result.duplicates + result.added == 0) {
        seams_.boxes->plain(kNothingToDrop);
        return;
    }
    ReportAdd(result);
}

bool TForm1::dragEvent(QWidget* target, QEvent* event) {
    auto* drag = static_cast<QDropEvent*>(event);
    // A row of the grid, dragged within the grid.
    const QMimeData* data = drag->mimeData();
    const bool row = target == FileGrid->viewport() && data->hasFormat(kPlaylistRowFormat);
    const bool files = !row && data->hasFormat(kUriList);
    // Nothing is taken while the playlist is being read or added to.
    if ((!row && !files) || !playlist_loaded_ || adding_) {
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::Drop) {
        drag->setDropAction(row ? Qt::MoveAction : Qt::CopyAction);
        drag->accept();
        return true;
    }
    // The view is rebuilt from the list; the grid must not remove the row
    // it started the drag from as well, which a move would have it do.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // The drop is taken at once and its work runs from the event loop, so the
    // dragging program is let go before any measuring, progress or message box.
    if (row) {
        bool number = false;
        const int from = data->data(kPlaylistRowFormat).toInt(&number);
        if (!number) return true;
        const int under = FileGrid->rowAt(int(drag->position().y()));
        // Below the last row is the end of the list.
        const int to = under < 0 ? int(FileList.size()) - 1 : under;
        whenNotAdding([this, from, to] { MoveEntry(from, to); });
    } else {
        const QStringList paths = playlist::FilePathsFromUriList(data->data(kUriList));
        whenNotAdding([this, paths] { DropFiles(paths); });
    }
    return true;
}

} // namespace kelvari::app
