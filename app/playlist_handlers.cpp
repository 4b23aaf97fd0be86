// The main window's side of the playlist: loading it at start-up and
// rebuilding the view.
#include "main_window.h"

#include "playlist_grid.h"
#include "playlist_view.h"

#include <QFile>

#include <exception>
#include <utility>

namespace kelvari::app {

void TForm1::FormActivate() {
    FileList.clear();
    const QString path = seams_.playlist_path();
    std::exception_ptr failure;
    if (QFile::exists(path)) {
        try {
            FileList = playlist::ReadPlaylistFile(path, playlist_encoding);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    LoadFILE();
    playlist_loaded_ = true;
    const QStringList handed_over = std::exchange(pending_files_, {});
    // An unreadable playlist is reported (by the application's error report)
    // and nothing starts, nor is anything added to it.
    if (failure) std::rethrow_exception(failure);
    // Files handed over at start-up play instead of the playlist's first entry.
    if (!handed_over.isEmpty()) {
        OpenFiles(handed_over);
        if (song != 0) return;
    }
    FileGridDblClick();
}

void TForm1::LoadFILE() {
    // The entries may move: a track that has taken over is taken up by the
    // numbers it had, and what was prepared is made again from the new list.
    settleJoin();
    dropPreparation();
    playlist::RebuildPlaylistView(FileList, kept_aside);
    FileGrid->rebuilt();
    selectGridRow(1);
}

// The one place where the playlist's row numbers meet the widget's, which
// count data rows from 0.
int TForm1::currentGridRow() const {
    return FileGrid->currentRow() + 1;
}

void TForm1::selectGridRow(int row) {
    if (row >= 1 && row <= FileGrid->rowCount()) FileGrid->setCurrentCell(row - 1, 0);
}

} // namespace kelvari::app
