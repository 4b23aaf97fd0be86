// Coming back where the player was: the entry that was playing when it
// ended and the position heard in it, kept in the settings file, and the
// start-up that plays from there, or comes up paused there.
#include "main_window.h"

#include "playlist_line.h"

namespace kelvari::app {

void TForm1::setResume(bool on) {
    if (on == resume_) return;
    resume_ = on;
    settings_.saveResume(on);
}

void TForm1::setStartPaused(bool on) {
    if (on == start_paused_) return;
    start_paused_ = on;
    settings_.saveStartPaused(on);
}

void TForm1::startSession() {
    const PlayerSettings settings = settings_.load();
    int k = -1;
    if (resume_ && !settings.session_entry.isEmpty()) {
        for (int i = 0; i < FileList.size() && k < 0; ++i) {
            playlist::Entry entry;
            if (playlist::ParseEntry(FileList[i], entry) && entry.path == settings.session_entry &&
                (entry.track ? entry.track->start : -1) == settings.session_track)
                k = i;
        }
    }
    // The remembered entry has left the list (or none was): today's start.
    if (k >= 0) selectGridRow(k + 1);
    const int row = currentGridRow();
    if (row < 1 || row - 1 >= FileList.size()) return;
    const double from = k >= 0 ? settings.session_seconds : 0;
    if (OpenEntry(row - 1, false, true, from, !start_paused_) == OpenResult::Unusable)
        return showMissing(row - 1);
    if (!start_paused_ || song == 0) return;
    // Ready where it was, waiting for play: the picture fades as in a pause.
    Timer1.stop();
    startIdleFade();
    showPlayButton(true);
    showTime();
}

TForm1::HeardSession TForm1::heardSession() {
    // Ended before its start had played anything: what was kept stays.
    if (!resume_ || !playlist_loaded_) return {};
    settleJoin(); // a track that has taken over is the one heard
    if (song == 0 || KELVARI_ChannelHasEnded(song)) return {true, QString(), 0};
    return {true, sone_namepath,
            BASS_ChannelBytes2Seconds(song, BASS_ChannelGetPosition(song, BASS_POS_BYTE)),
            sone_track ? sone_track->start : -1};
}

void TForm1::keepSession(const HeardSession& heard) {
    if (heard.keep) settings_.saveSession(heard.entry, heard.seconds, heard.track);
}

} // namespace kelvari::app
