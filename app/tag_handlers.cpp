// The tracks' tags: the playing track's, read when it starts, for the
// desktop's player applets; a row's, read when the pointer rests on it, for
// the playlist's tooltip. Both are read off the window's thread.
#include "main_window.h"

#include "playlist_grid.h"
#include "playlist_line.h"

#include <QCursor>
#include <QHelpEvent>
#include <QStandardPaths>
#include <QToolTip>

namespace kelvari::app {

QString DefaultCoverFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/covers");
}

void TForm1::readTags() {
    // The next track of the album in the same file: its tags are known, or
    // on their way.
    if (!sone_namepath.isEmpty() && file_tags_path_ == sone_namepath) {
        now_tags_ = playingTags(file_tags_);
        return;
    }
    // A track of an album is known by its sheet at once; the file's own
    // tags (its cover) join it when read.
    if (sone_track) now_tags_ = playingTags({});
    if (tag_job_ && tag_job_->path() == sone_namepath) {
        tag_job_track_ = tracks_opened;
        return;
    }
    tag_job_ = std::make_unique<TagJob>(sone_namepath, seams_.cover_folder());
    tag_job_track_ = tracks_opened;
    tag_poll_.start();
}

TForm1::NowTags TForm1::playingTags(const NowTags& file) const {
    NowTags now = file;
    now.track = tracks_opened;
    // A track of an album in one file is what its sheet says.
    if (sone_track) {
        if (!sone_track_title.isEmpty()) now.tags.title = sone_track_title;
        if (!sone_track->performer.isEmpty()) now.tags.artist = sone_track->performer;
        if (!sone_track->album.isEmpty()) now.tags.album = sone_track->album;
        now.tags.track_number = sone_track->number;
    }
    return now;
}

void TForm1::tagsRead() {
    if (tag_job_) {
        if (const auto read = tag_job_->take()) {
            // Only the track still playing is announced; a later one has its own job.
            if (tag_job_track_ == tracks_opened) {
                file_tags_path_ = tag_job_->path();
                file_tags_ = {tag_job_track_, read->tags, read->cover_path};
                now_tags_ = playingTags(file_tags_);
            }
            tips_.insert(tag_job_->path(), desktop::TagsToolTip(read->tags));
            tag_job_.reset();
        }
    }
    if (const auto read = tip_job_ ? tip_job_->take() : std::nullopt) {
        const QString path = tip_job_->path();
        tips_.insert(path, desktop::TagsToolTip(read->tags));
        tip_job_.reset();
        // Shown if the pointer still rests on that row.
        QWidget* view = FileGrid->viewport();
        if (path == tip_wanted_ && view->underMouse()) {
            const QPoint at = QCursor::pos();
            if (rowPath(FileGrid->rowAt(view->mapFromGlobal(at).y())) == path &&
                !tips_.value(path).isEmpty())
                QToolTip::showText(at, tips_.value(path), view);
        }
    }
    if (!tip_job_ && !tip_wanted_.isEmpty() && !tips_.contains(tip_wanted_))
        tip_job_ = std::make_unique<TagJob>(tip_wanted_, QString());
    if (!tag_job_ && !tip_job_) tag_poll_.stop();
}

QString TForm1::rowPath(int row) const {
    playlist::Entry entry;
    if (row < 0 || row >= FileList.size() || !playlist::ParseEntry(FileList[row], entry)) return {};
    return entry.path;
}

bool TForm1::gridToolTip(const QHelpEvent& help) {
    const QString path = rowPath(FileGrid->rowAt(help.pos().y()));
    const auto known = tips_.constFind(path);
    if (path.isEmpty() || (known != tips_.constEnd() && known->isEmpty())) {
        tip_wanted_.clear();
        QToolTip::hideText();
    } else if (known != tips_.constEnd()) {
        tip_wanted_.clear();
        QToolTip::showText(help.globalPos(), *known, FileGrid->viewport());
    } else {
        // Read now; shown when read, if the pointer is still there.
        tip_wanted_ = path;
        tagsRead();
        tag_poll_.start();
    }
    return true;
}

} // namespace kelvari::app
