// The next track made ready before the playing one ends, so that the two
// join without a gap: the advance rule is asked a few seconds before the end,
// the entry it picks is opened off the window's thread and queued in the
// engine to start right after the last frame of the playing one. When that
// last frame has been heard, the window takes the new track up as it would at
// the end of a track.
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

int TForm1::preparedIndex() const {
    return prepared_.job || prepared_.stream ? prepared_.index : -1;
}

void TForm1::prepareNextTrack(double seconds_left) {
    if (song == 0) return;
    if (prepared_.after != 0 && prepared_.after != song) dropPreparation();
    if (prepared_.decided) {
        if (!prepared_.job || !prepared_.job->finished()) return;
        const HSTREAM opened = prepared_.job->take();
        prepared_.job.reset();   // its thread has ended: the stream is ours alone
        if (opened == 0) return; // broken or gone: the end advances as it always has
        if (!KELVARI_ChannelSetNext(song, opened)) return (void)BASS_StreamFree(opened);
        prepared_.stream = opened;
        return;
    }
    if (seconds_left > kPrepareAheadSeconds) return;

    prepared_.after = song;
    prepared_.decided = true;
    // The rule as at the end, shuffle's draw included. Nothing here asks the
    // disk (a share that stopped answering would hold the window): whether
    // the file is there and decodes is the opening's to find out, off the
    // window's thread, and a file that does not open is passed over at the
    // end as it always was.
    QElapsedTimer spent;
    spent.start();
    playback::AdvanceSearch search(Sone_index);
    const playback::AdvanceOptions options{CheckBox1->isChecked(), CheckBox2->isChecked(),
                                           CheckBox3->isChecked()};
    playlist::Entry entry;
    const auto next = playback::ChooseNext(
        search, int(FileList.size()), options,
        [&](int k) {
            return playlist::ParseEntry(FileList[k], entry) ? playback::EntryCheck::Playable
                                                            : playback::EntryCheck::NotAnEntry;
        },
        [&] { return spent.elapsed() >= kChooseBudgetMs; });
    if (next.kind != playback::Advance::Play) return;
    prepared_.index = next.index;
    prepared_.entry = entry;
    prepared_.job = std::make_unique<OpenJob>(playlist::EncodeFileName(entry.path).toStdString());
}

void TForm1::dropPreparation() {
    settleJoin();
    // Freeing the stream also takes it out of the engine's queue.
    if (prepared_.stream != 0) BASS_StreamFree(prepared_.stream);
    prepared_ = {};
}

void TForm1::settleJoin() {
    // Taken up once it plays, or once it has even been heard to its end (a
    // track shorter than the time the window took to look).
    if (prepared_.stream != 0 && prepared_.after == song &&
        (BASS_ChannelIsActive(prepared_.stream) == BASS_ACTIVE_PLAYING ||
         KELVARI_ChannelHasEnded(prepared_.stream)))
        adoptPrepared();
}

void TForm1::adoptPrepared() {
    const HSTREAM stream = std::exchange(prepared_.stream, 0);
    const int index = prepared_.index;
    const playlist::Entry entry = prepared_.entry;
    prepared_ = {};
    // As at the end of a track: the finished stream goes and the next one is
    // the playing track, its row selected; it is already playing.
    BASS_StreamFree(song);
    startStream(index, entry, stream, true, false);
    // A track that was heard to its end before it was taken up reported its
    // end to nobody: it is reported now, as the engine would have.
    if (KELVARI_ChannelHasEnded(stream))
        QMetaObject::invokeMethod(
            this, [this, stream] { runGuarded([this, stream] { TrackEnded(stream); }); },
            Qt::QueuedConnection);
}

} // namespace kelvari::app
