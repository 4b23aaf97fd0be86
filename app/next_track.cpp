// The next track made ready, and the window's side of it: the advance rule
// asked as at the end, and the track taken up as at the end of a track once
// it is heard.
#include "next_track.h"

#include "main_window.h"

#include "lossless_text.h"
#include "open_job.h"
#include "playlist_line.h"
#include "track_advance.h"

#include <QElapsedTimer>

namespace kelvari::app {
namespace {

// How long before the end the next track is made ready: time enough to open
// it and decode its first second on a slow disk.
constexpr double kPrepareAheadSeconds = 5.0;
// The longest the advance rule may take on the frame tick; a list that needs
// longer (thousands of missing files in a row) advances at the end as before.
constexpr int kChooseBudgetMs = 4;

} // namespace

bool NextTrack::tookOver(HSTREAM song) const {
    return follows(song) && (BASS_ChannelIsActive(stream_) == BASS_ACTIVE_PLAYING ||
                             KELVARI_ChannelHasEnded(stream_));
}

NextTrack::Ready NextTrack::take() {
    Ready ready{std::exchange(stream_, 0), index_, entry_};
    drop();
    return ready;
}

void NextTrack::drop() {
    if (stream_ != 0) BASS_StreamFree(stream_);
    stream_ = 0;
    after_ = 0;
    decided_ = false;
    index_ = -1;
    entry_ = {};
    job_.reset(); // a stream it opens is freed by whichever side ends last
}

void NextTrack::prepare(HSTREAM song, double seconds_left, const Choose& choose,
                        const std::function<bool(const playlist::Entry&)>& continues) {
    if (song == 0) return;
    if (after_ != 0 && after_ != song) drop();
    if (decided_) {
        if (!job_ || !job_->finished()) return;
        const HSTREAM opened = job_->take();
        job_.reset();            // its thread has ended: the stream is ours alone
        if (opened == 0) return; // broken or gone: the end advances as it always has
        if (!KELVARI_ChannelSetNext(song, opened)) return (void)BASS_StreamFree(opened);
        stream_ = opened;
        return;
    }
    if (seconds_left > kPrepareAheadSeconds) return;
    after_ = song;
    decided_ = true;
    const auto chosen = choose();
    if (!chosen) return;
    index_ = chosen->first;
    entry_ = chosen->second;
    if (continues && continues(entry_)) {
        const HSTREAM next = KELVARI_StreamContinue(song, QWORD(backstage::FramesOf(entry_).count));
        if (next != 0 && KELVARI_ChannelSetNext(song, next)) {
            stream_ = next;
            return;
        }
        BASS_StreamFree(next);
    }
    job_ = std::make_unique<backstage::OpenJob>(playlist::EncodeFileName(entry_.path).toStdString(),
                                                backstage::FramesOf(entry_));
}

int TForm1::preparedIndex() const {
    return next_.index();
}

void TForm1::prepareNextTrack(double seconds_left) {
    next_.prepare(
        song, seconds_left,
        [this]() -> NextTrack::Choose::result_type {
            // The rule as at the end, shuffle's draw included. Nothing here asks
            // the disk (a share that stopped answering would hold the window):
            // whether the file is there and decodes is the opening's to find out,
            // off the window's thread, and a file that does not open is passed
            // over at the end as it always was.
            QElapsedTimer spent;
            spent.start();
            playback::AdvanceSearch search(Sone_index);
            const playback::AdvanceOptions options{CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                   CheckBox3->isChecked()};
            playlist::Entry entry;
            const auto next = playback::ChooseNext(
                search, int(FileList.size()), options,
                [&](int k) {
                    return playlist::ParseEntry(FileList[k], entry)
                               ? playback::EntryCheck::Playable
                               : playback::EntryCheck::NotAnEntry;
                },
                [&] { return spent.elapsed() >= kChooseBudgetMs; });
            if (next.kind != playback::Advance::Play) return std::nullopt;
            return std::make_pair(next.index, entry);
        },
        [this](const playlist::Entry& next) {
            // The album's next track, where the one playing ends.
            return next.track && sone_track && sone_track->end >= 0 && next.path == sone_namepath &&
                   next.track->start == sone_track->end;
        });
}

void TForm1::dropPreparation() {
    settleJoin();
    next_.drop();
}

void TForm1::settleJoin() {
    if (next_.tookOver(song)) adoptPrepared();
}

void TForm1::adoptPrepared() {
    const NextTrack::Ready next = next_.take();
    // As at the end of a track: the finished stream goes and the next one is
    // the playing track, its row selected; it is already playing.
    BASS_StreamFree(song);
    startStream(next.index, next.entry, next.stream, true, false);
    // A track that was heard to its end before it was taken up reported its
    // end to nobody: it is reported now, as the engine would have.
    if (KELVARI_ChannelHasEnded(next.stream))
        QMetaObject::invokeMethod(
            this,
            [this, stream = next.stream] { runGuarded([this, stream] { TrackEnded(stream); }); },
            Qt::QueuedConnection);
}

} // namespace kelvari::app
