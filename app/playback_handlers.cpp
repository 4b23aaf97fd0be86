// The main window's playback commands: open, play, pause, previous, next, the
// end of a track, the status update and seeking.
#include "main_window.h"

#include "playlist_grid.h"

#include "duration_text.h"
#include "lossless_text.h"
#include "playlist_line.h"
#include "playlist_view.h"
#include "seek_position.h"
#include "track_advance.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace kelvari::app {

TForm1::OpenResult TForm1::OpenEntry(int k, bool select_row, bool show_pause, double from_seconds,
                                     bool play) {
    playlist::Entry entry;
    if (k < 0 || k >= FileList.size() || !playlist::ParseEntry(FileList[k], entry))
        return OpenResult::NotAnEntry;
    if (!playlist::FileExists(entry.path)) return OpenResult::Unusable;
    const QByteArray narrow = playlist::EncodeFileName(entry.path);
    const HSTREAM opened = backstage::OpenStream(narrow.toStdString(), backstage::FramesOf(entry));
    // A file the engine cannot decode counts as missing; without a sound device
    // nothing opens and nothing is reported.
    if (opened == 0 && audio_started_) return OpenResult::Unusable;
    // What was made ready to follow the old track follows it no more.
    dropPreparation();
    BASS_StreamFree(song);
    startStream(k, entry, opened, select_row, show_pause);
    // Set before it plays: not a moment of its start is heard.
    if (from_seconds > 0)
        BASS_ChannelSetPosition(song, BASS_ChannelSeconds2Bytes(song, from_seconds), BASS_POS_BYTE);
    if (play) BASS_ChannelPlay(song, 0);
    return OpenResult::Opened;
}

void TForm1::startStream(int k, const playlist::Entry& entry, HSTREAM opened, bool select_row,
                         bool show_pause) {
    song = opened;
    sone_namepath = entry.path;
    sone_track = entry.track;
    // A track the sheet gives no title is "音轨 NN" there too, not the
    // whole file's title.
    sone_track_title = entry.track ? entry.name : QString();
    time_text = entry.duration;
    Sone_index = k;
    ++tracks_opened;
    readTags();
    if (select_row) selectGridRow(k + 1);
    // Enabled, not restarted: a track that takes over from another keeps the
    // frames' cadence.
    if (!Timer1.isActive()) Timer1.start();
    Timer2.stop();
    if (show_pause) showPlayButton(false);
    BASS_ChannelSetSync(song, BASS_SYNC_END, 0, &TForm1::MySyncEnd, this);
    BASS_ChannelSetSync(song, BASS_SYNC_DEV_FAIL, 0, &TForm1::MySyncDeviceFailed, this);
}

void TForm1::showMissing(int k) {
    playlist::Entry entry;
    playlist::ParseEntry(FileList[k], entry);
    seams_.boxes->plain(entry.path + QStringLiteral(",此歌曲文件已失效！"));
}

void TForm1::FileGridDblClick() {
    const int row = currentGridRow();
    if (row < 1 || row - 1 >= FileList.size()) return;
    if (OpenEntry(row - 1, false, true) == OpenResult::Unusable) showMissing(row - 1);
}

void TForm1::KivButton1Click() {
    settleJoin();
    if (song == 0) return FileGridDblClick();
    BASS_ChannelPlay(song, 0);
    Timer1.start();
    Timer2.stop();
    showPlayButton(false);
    BASS_ChannelSetSync(song, BASS_SYNC_END, 0, &TForm1::MySyncEnd, this);
}

void TForm1::showPlayButton(bool play) {
    controls::TKivButton* shown = play ? KivButton1 : KivButton2;
    controls::TKivButton* hidden = play ? KivButton2 : KivButton1;
    // The keyboard's focus stays on the one button in that place, which now
    // shows (and is named for) the other command.
    const bool had_focus = hidden->hasFocus();
    shown->show();
    hidden->hide();
    if (had_focus) shown->setFocus(Qt::TabFocusReason);
}

void TForm1::TogglePlayback() {
    if (BASS_ChannelIsActive(song) == BASS_ACTIVE_PLAYING)
        KivButton2Click();
    else
        KivButton1Click();
}

void TForm1::SeekBy(double seconds) {
    if (song == 0) return;
    const double pos =
        BASS_ChannelBytes2Seconds(song, BASS_ChannelGetPosition(song, BASS_POS_BYTE));
    const double len = BASS_ChannelBytes2Seconds(song, BASS_ChannelGetLength(song, BASS_POS_BYTE));
    SeekToSeconds(std::clamp(pos + seconds, 0.0, len));
}

void TForm1::startIdleFade() {
    desktop_fade_ = false;
    time_count = 200;
    Timer2.start();
}

void TForm1::KivButton2Click() {
    settleJoin();
    advance_.reset(); // a pause also ends a search for the next track
    BASS_ChannelPause(song);
    Timer1.stop();
    startIdleFade();
    showPlayButton(true);
    KivButton1->Paint();
}

void TForm1::KivButton3Click() {
    settleJoin();
    if (Sone_index <= 0) return;
    if (OpenEntry(Sone_index - 1, true, false) == OpenResult::Unusable) showMissing(Sone_index - 1);
}

void TForm1::KivButton4Click() {
    settleJoin();
    if (Sone_index >= FileList.size() - 1) return;
    if (OpenEntry(Sone_index + 1, true, false) == OpenResult::Unusable) showMissing(Sone_index + 1);
}

void TForm1::MySyncEnd(HSYNC, DWORD channel, DWORD, void* user) {
    auto* form = static_cast<TForm1*>(user);
    QMetaObject::invokeMethod(
        form, [form, channel] { form->runGuarded([form, channel] { form->TrackEnded(channel); }); },
        Qt::QueuedConnection);
}

void TForm1::MySyncDeviceFailed(HSYNC, DWORD channel, DWORD, void* user) {
    auto* form = static_cast<TForm1*>(user);
    QMetaObject::invokeMethod(
        form,
        [form, channel] { form->runGuarded([form, channel] { form->DeviceFailed(channel); }); },
        Qt::QueuedConnection);
}

void TForm1::DeviceFailed(HSTREAM channel) {
    if (channel == 0 || channel != song) return;
    settleJoin(); // a track that has taken over is the one to pause
    // Nothing can be heard: the track pauses where it was heard, and plays
    // on from there once a device is back and play is pressed.
    if (BASS_ChannelIsActive(song) == BASS_ACTIVE_PLAYING) KivButton2Click();
    seams_.boxes->plain(kNoSoundDevice);
}

void TForm1::MySyncOutputMissing(HSYNC, DWORD, DWORD, void* user) {
    auto* form = static_cast<TForm1*>(user);
    QMetaObject::invokeMethod(
        form, [form] { form->runGuarded([form] { form->OutputDeviceMissing(); }); },
        Qt::QueuedConnection);
}

void TForm1::OutputDeviceMissing() {
    // The sound goes on on the default; the choice is kept for when the
    // device is back.
    seams_.boxes->plain(kOutputDeviceMissing);
}

void TForm1::TrackEnded(HSTREAM channel) {
    // Every registration reports, and a report may arrive after another track
    // was opened: only the first report of the stream still playing counts.
    if (channel == 0 || channel != song) return;
    // The next track was made ready: it has taken over without a gap (and
    // may even have ended already), or, if it was queued too late for that,
    // starts now.
    if (next_.follows(song)) {
        if (!next_.tookOver(song)) BASS_ChannelPlay(next_.stream(), 0);
        return adoptPrepared();
    }
    dropPreparation();
    BASS_StreamFree(song);
    song = 0;
    Timer1.stop();
    startIdleFade();
    advance_.emplace(Sone_index);
    continueAdvance();
}

void TForm1::continueAdvance() {
    if (!advance_) return;
    // A track the user started meanwhile ends the search.
    if (song != 0) return advance_.reset();
    // Thousands of entries that do not play are tried in slices, so the
    // window goes on answering while the search runs.
    QElapsedTimer slice;
    slice.start();
    const playback::AdvanceOptions options{CheckBox1->isChecked(), CheckBox2->isChecked(),
                                           CheckBox3->isChecked()};
    const auto check = [&](int k) {
        switch (OpenEntry(k, true, false)) {
        case OpenResult::Opened:
            return playback::EntryCheck::Playable;
        case OpenResult::Unusable:
            return playback::EntryCheck::Unusable;
        default:
            return playback::EntryCheck::NotAnEntry;
        }
    };
    const auto next = playback::ChooseNext(*advance_, int(FileList.size()), options, check,
                                           [&] { return slice.elapsed() >= 50; });
    Sone_index = next.index;
    if (next.kind == playback::Advance::Pending) {
        QTimer::singleShot(0, this, guarded(&TForm1::continueAdvance));
        return;
    }
    advance_.reset();
    if (next.kind == playback::Advance::EndOfList) {
        Timer1.stop();
        startIdleFade();
        showPlayButton(true);
        KivButton1->Paint();
    }
}

void TForm1::Timer1Timer() {
    if (BASS_ChannelIsActive(song) != BASS_ACTIVE_PLAYING) return;
    prepareNextTrack(showTime());
    drawFrame(song);
}

double TForm1::showTime() {
    const double pos =
        BASS_ChannelBytes2Seconds(song, BASS_ChannelGetPosition(song, BASS_POS_BYTE));
    const double len = BASS_ChannelBytes2Seconds(song, BASS_ChannelGetLength(song, BASS_POS_BYTE));
    const auto bar = playback::ProgressBarState(len, pos);
    // Thirty ticks a second, but the bar and the label change once a second:
    // only a change is laid out and painted.
    if (ProgressBar1->maximum() != bar.maximum || ProgressBar1->minimum() != 0)
        ProgressBar1->setRange(0, bar.maximum);
    if (ProgressBar1->value() != bar.value) ProgressBar1->setValue(bar.value);
    const auto whole_seconds = std::int64_t(std::trunc(pos));
    if (whole_seconds != label_seconds_ || time_text != label_duration_) {
        label_seconds_ = whole_seconds;
        label_duration_ = time_text;
        Label1->setText(playlist::DurationToStr(whole_seconds) + QStringLiteral(" / ") + time_text);
        Label1->resize(std::max(66, Label1->sizeHint().width()), 13);
    }
    return len - pos;
}

void TForm1::seekTo(int x) {
    SeekToSeconds(playback::SeekSeconds(ProgressBar1->maximum(), x, ProgressBar1->width()));
}

void TForm1::SeekToSeconds(double seconds) {
    settleJoin();
    // The whole 64-bit offset, so that long recordings seek past 3 h 22 min.
    if (BASS_ChannelSetPosition(song, BASS_ChannelSeconds2Bytes(song, seconds), BASS_POS_BYTE))
        ++seeks;
}

void TForm1::ProgressBar1MouseDown(int x) {
    mouse_down = true;
    seekTo(x);
}

void TForm1::ProgressBar1MouseMove(int x) {
    if (mouse_down) seekTo(x);
}

void TForm1::ProgressBar1MouseUp() {
    mouse_down = false;
}

bool TForm1::progressBarEvent(QEvent* event) {
    const auto x = [event] { return int(static_cast<QMouseEvent*>(event)->position().x()); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        runGuarded([&] { ProgressBar1MouseDown(x()); });
        return true;
    case QEvent::MouseMove:
        runGuarded([&] { ProgressBar1MouseMove(x()); });
        return true;
    case QEvent::MouseButtonRelease:
        runGuarded([&] { ProgressBar1MouseUp(); });
        return true;
    default:
        return false;
    }
}

void TForm1::wireHandlers() {
    connect(FileGrid, &QAbstractItemView::doubleClicked, this, guarded(&TForm1::FileGridDblClick));
    connect(KivButton1, &controls::TKivButton::clicked, this, guarded(&TForm1::KivButton1Click));
    connect(KivButton2, &controls::TKivButton::clicked, this, guarded(&TForm1::KivButton2Click));
    connect(KivButton3, &controls::TKivButton::clicked, this, guarded(&TForm1::KivButton3Click));
    connect(KivButton4, &controls::TKivButton::clicked, this, guarded(&TForm1::KivButton4Click));
    connect(Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guarded(&TForm1::Button6Click));
    connect(Button7, &QPushButton::clicked, this, guarded(&TForm1::Button7Click));
    connect(Button8, &QPushButton::clicked, this, guarded(&TForm1::Button8Click));
    connect(Button9, &QPushButton::clicked, this, guarded(&TForm1::Button9Click));
    connect(Button10, &QPushButton::clicked, this, guarded(&TForm1::Button10Click));
    connect(&Timer1, &QTimer::timeout, this, guarded(&TForm1::Timer1Timer));
    connect(&Timer2, &QTimer::timeout, this, guarded(&TForm1::Timer2Timer));
    connect(&desktop_timer_, &QTimer::timeout, this, guarded(&TForm1::DesktopTimerTimer));
    connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    check_poll_.setInterval(25);
    connect(&check_poll_, &QTimer::timeout, this, guarded(&TForm1::checkAnswered));
    tag_poll_.setInterval(50);
    connect(&tag_poll_, &QTimer::timeout, this, guarded(&TForm1::tagsRead));
    // The grid's menu; what the find looks through is made afresh once the
    // list has changed.
    FileGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        runGuarded([&] { showGridMenu(FileGrid->viewport()->mapToGlobal(at)); });
    });
    connect(FileGrid->model(), &QAbstractItemModel::modelReset, this, guarded(&TForm1::listShown));
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        connect(box, &QCheckBox::toggled, this, [this] {
            // The next track may be another now.
            runGuarded([this] { dropPreparation(); });
        });
    ProgressBar1->installEventFilter(this);
    ProgressBar1->setMouseTracking(false); // moves arrive only while a button is down
    // Files dropped on the playlist or the picture, rows dragged in the playlist.
    FileGrid->setDragEnabled(true);
    FileGrid->setDragDropMode(QAbstractItemView::DragDrop);
    FileGrid->setDefaultDropAction(Qt::MoveAction);
    FileGrid->installEventFilter(this);
    FileGrid->viewport()->installEventFilter(this);
    PaintBox2->setAcceptDrops(true);
    PaintBox2->installEventFilter(this);
    FullScreen->installEventFilter(this);
    for (QWidget* button : {KivButton1, KivButton2, KivButton3, KivButton4})
        button->installEventFilter(this);
    wireKeyboard();
}

} // namespace kelvari::app
