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
    tag_job_ = std::make_unique<TagJob>(sone_namepath, seams_.cover_folder());
    tag_job_track_ = tracks_opened;
    tag_poll_.start();
}

void TForm1::tagsRead() {
    if (tag_job_) {
        if (const auto read = tag_job_->take()) {
            // Only the track still playing is announced; a later one has its own job.
            if (tag_job_track_ == tracks_opened) {
                desktop::TrackTags tags = read->tags;
                // A track of an album in one file is what its sheet says.
                if (sone_track) {
                    if (!sone_track_title.isEmpty()) tags.title = sone_track_title;
                    if (!sone_track->performer.isEmpty()) tags.artist = sone_track->performer;
                    if (!sone_track->album.isEmpty()) tags.album = sone_track->album;
                    tags.track_number = sone_track->number;
                }
                now_tags_ = {tag_job_track_, tags, read->cover_path};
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
