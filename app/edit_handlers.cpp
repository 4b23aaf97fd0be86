// The six playlist buttons: add, remove, clear, move up, move down, and show
// in the file manager. Every change is written through to the playlist file,
// then the view is rebuilt.
#include "main_window.h"

#include "playlist_grid.h"

#include "duration_text.h"
#include "playlist_line.h"
#include "playlist_view.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvari::app {

void TForm1::keepUnreadableAside() {
    if (!playlist_unreadable_) return;
    // The user's list may still be in there, readable by other means (its
    // rights mended, a disk that recovers): the first edit starts a new
    // file beside it, and says so once.
    const QString aside = playlist::KeepUnreadableAside(seams_.playlist_path());
    playlist_unreadable_ = false;
    // Told once the save is done, not in the middle of it.
    if (!aside.isEmpty())
        QTimer::singleShot(0, this, [this, aside] {
            seams_.boxes->plain(QStringLiteral("原播放列表文件无法读取，已改名保留为：") + aside);
        });
}

void TForm1::SavePlaylist() {
    keepUnreadableAside();
    playlist::WritePlaylistFile(seams_.playlist_path(), kept_aside.merged(FileList),
                                playlist_encoding);
}

void TForm1::commitPlaylist(const QStringList& before, const playlist::KeptAside* kept_before,
                            const QByteArray* file, const EntryNumbers* numbers_before) {
    try {
        keepUnreadableAside();
        if (file)
            playlist::WritePlaylistBytes(seams_.playlist_path(), *file);
        else
            SavePlaylist();
    } catch (...) {
        FileList = before;
        if (kept_before) kept_aside = *kept_before;
        if (numbers_before) restoreNumbers(*numbers_before);
        LoadFILE();
        throw;
    }
    LoadFILE();
}

void TForm1::Button6Click() {
    settleJoin(); // the numbers below are those of the track heard now
    const int r = currentGridRow();
    const int i = r - 1;
    if (r == 0 || i < 0 || i >= FileList.size()) return;
    const QStringList before = FileList;
    const QString removed = FileList.takeAt(i);
    commitPlaylist(before);
    selectGridRow(FileGrid->rowCount() > r - 1 ? r : FileGrid->rowCount());

    if (BASS_ChannelIsActive(song) != BASS_ACTIVE_PLAYING) return;
    playlist::Entry entry;
    if (!playlist::ParseEntry(removed, entry)) return;
    if (!playlist::FileExists(entry.path)) {
        seams_.boxes->plain(entry.path + QStringLiteral(",此歌曲文件已失效！"));
        return;
    }
    if (!isPlayingEntry(entry)) return; // another entry: playback goes on
    // The playing track was removed: it pauses and its picture fades, and the
    // entry that moved up into its row starts.
    BASS_ChannelPause(song);
    Timer1.stop();
    startIdleFade();
    const int j = currentGridRow() - 1;
    if (j < 0 || j >= FileList.size()) return;
    OpenEntry(j, false, false); // a follower that is missing or not audio leaves it paused
}

void TForm1::Button7Click() {
    if (!seams_.boxes->question(QStringLiteral("提示"), QStringLiteral("确定要清空歌曲列表吗?")))
        return;
    settleJoin();
    const QStringList before = FileList;
    const playlist::KeptAside kept_before = kept_aside;
    FileList.clear();
    // Entries of a drive that is away go too: the whole list was asked to go.
    kept_aside.clear();
    commitPlaylist(before, &kept_before);
    advance_.reset(); // nothing is left to advance to
    selectGridRow(FileGrid->rowCount());
    BASS_ChannelPause(song);
    Timer1.stop();
    startIdleFade();
    showPlayButton(true);
    ProgressBar1->setValue(0);
    Label1->setText(QStringLiteral("00:00 / 00:00"));
    label_seconds_ = -1; // the next frame writes the label afresh
    // Nothing is current any more; the paused stream is released now rather
    // than left open until the program ends.
    BASS_StreamFree(song);
    song = 0;
}

void TForm1::Button8Click() {
    settleJoin(); // the numbers below are those of the track heard now
    const int r = currentGridRow();
    const int i = r - 1;
    if (r == 0 || i <= 0 || i >= FileList.size()) return;
    const QStringList before = FileList;
    FileList.swapItemsAt(i - 1, i);
    commitPlaylist(before);
    selectGridRow(i);
}

void TForm1::Button9Click() {
    settleJoin(); // the numbers below are those of the track heard now
    const int r = currentGridRow();
    const int i = r - 1;
    if (r == 0 || i < 0 || i >= FileList.size() - 1) return;
    const QStringList before = FileList;
    FileList.swapItemsAt(i, i + 1);
    commitPlaylist(before);
    selectGridRow(i + 2);
}

void TForm1::MoveEntry(int from, int to) {
    settleJoin(); // the numbers below are those of the track heard now
    if (from < 0 || to < 0 || from >= FileList.size() || to >= FileList.size()) return;
    if (from == to) return selectGridRow(to + 1);
    const QStringList before = FileList;
    const QString dragged = FileList[from];
    const EntryNumbers numbers = entryNumbers();
    // The playing track is not touched; its number follows it.
    renumber([from, to](qsizetype i) -> qsizetype {
        if (i == from) return to;
        if (from < i && i <= to) return i - 1;
        if (to <= i && i < from) return i + 1;
        return i;
    });
    FileList.move(from, to);
    commitPlaylist(before, nullptr, nullptr, &numbers);
    // The row dragged is selected where it went; looked for only if the
    // save's check moved it on.
    qsizetype now = to;
    if (FileList.value(now) != dragged) now = FileList.indexOf(dragged);
    selectGridRow(int(std::max<qsizetype>(now, 0)) + 1);
}

void TForm1::Button10Click() {
    const int r = currentGridRow();
    const int i = r - 1;
    if (r == 0 || i < 0 || i >= FileList.size()) return;
    playlist::Entry entry;
    if (!playlist::ParseEntry(FileList[i], entry)) return;
    if (playlist::FileExists(entry.path))
        seams_.file_manager->showItem(entry.path);
    else
        seams_.boxes->plain(QStringLiteral("此歌曲文件已失效！"));
}

} // namespace kelvari::app
