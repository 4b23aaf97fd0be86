// TForm1, the one main window: it owns every control, builds them in their
// fixed places, and holds the program's handlers. Logic lives in the playlist,
// playback and visual libraries; this class wires widgets to them.
#pragma once

#include "audio_library.h"
#include "desktop_seams.h"
#include "equalizer_dialog.h"
#include "full_screen_picture.h"
#include "kept_aside.h"
#include "kiv_button.h"
#include "list_jobs.h"
#include "measure_files.h"
#include "message_boxes.h"
#include "next_track.h"
#include "open_job.h"
#include "playlist_file.h"
#include "playlist_find.h"
#include "playlist_grid.h"
#include "playlist_line.h"
#include "playlist_order.h"
#include "presence_check.h"
#include "settings_file.h"
#include "shared_frame.h"
#include "tag_job.h"
#include "track_advance.h"
#include "visual_surface.h"
#include "visualisation.h"
#include "wayland_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvari::app {

using backstage::kScenes;
using backstage::MeasureJob;
using backstage::OpenJob;
using backstage::PlayerSettings;
using backstage::PresenceCheck;
using backstage::ReachableOnScreens;
using backstage::SettingsFile;
using backstage::TagJob;

// What the window says when the sound device has gone and no other opened.
inline const QString kNoSoundDevice =
    QStringLiteral("声音输出设备已断开，找不到其他可用的设备，播放已暂停。");
// What a player says that finds its playlist file in another player's hands.
inline const QString kPlaylistInUse =
    QStringLiteral("这个播放列表正由另一个播放器使用，本播放器将退出。");
// What a drop that held nothing to add says.
inline const QString kOutputDeviceMissing =
    QStringLiteral("找不到所选的声音输出设备，改用系统默认设备播放。");
inline const QString kNothingToDrop = QStringLiteral("拖入的内容中没有可以加入的音乐文件！");

// The user's cache folder's "covers".
QString DefaultCoverFolder();

// What the window talks to that tests replace.
struct Seams {
    MessageBoxes* boxes = nullptr;
    std::function<DWORD()> library_version = BASS_GetVersion;
    std::function<QString()> playlist_path = playlist::PlaylistPath;
    FileDialog* dialog = nullptr;
    FileManager* file_manager = nullptr;
    // Where each entry's file stands; empty: the disk is asked.
    PresenceCheck::Presence presence = nullptr;
    // How long an edit waits for the check of the list's files; a list not
    // checked by then is shown as it is, and the answer taken when it comes.
    std::chrono::milliseconds check_wait{15};
    // Where the playing tracks' covers are kept for the desktop to show.
    std::function<QString()> cover_folder = DefaultCoverFolder;
};

// How long start-up waits for that check: the first entry that plays must be
// one whose file is there.
inline constexpr std::chrono::milliseconds kStartupCheckWait{3000};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls, then runs FormCreate.
    explicit TForm1(Seams seams, QWidget* parent = nullptr);
    ~TForm1() override; // runs FormDestroy

    void FormCreate();
    // Runs once, after the window has first been shown: loads the playlist and
    // starts its first playable entry.
    void FormActivate();
    void FormDestroy();

    // Playlist view (grid rows counted as the playlist counts them: row 0 is
    // the header, row r stands for FileList item r - 1).
    // Shows FileList afresh, once entries whose file is gone have left it and
    // those whose folder is away have been set aside; waits `wait` at most
    // for that check (Seams::check_wait without).
    void LoadFILE();
    void LoadFILE(std::chrono::milliseconds wait);
    // The check of the files is still going on.
    bool checkingFiles() const { return check_ != nullptr; }
    int currentGridRow() const;
    void selectGridRow(int row);

    // Playback commands and events.
    void FileGridDblClick();
    void KivButton1Click(); // play or resume
    void KivButton2Click(); // pause
    void KivButton3Click(); // previous
    void KivButton4Click(); // next
    void Timer1Timer();     // frame tick
    void Timer2Timer();     // idle tick
    void Button1Click();    // decodes the logo
    void ProgressBar1MouseDown(int x);
    void ProgressBar1MouseMove(int x);
    void ProgressBar1MouseUp();
    // Moves the playing or paused track to `seconds` from its start.
    void SeekToSeconds(double seconds);
    // Moves it `seconds` on (or back, when negative), within the track.
    void SeekBy(double seconds);
    // Pauses what plays, or plays (as the play button does).
    void TogglePlayback();
    // Moves FileList item `from` to index `to`, the others closing up behind
    // it; the playlist is saved and shown, the moved entry selected, and the
    // playing track plays on with Sone_index following it.
    void MoveEntry(int from, int to);
    // Files and folders dropped on the window: added as the add command adds
    // them (a folder: its audio files), with its messages, or one message
    // when there was nothing to add.
    void DropFiles(const QStringList& paths);
    // Playlist editing.
    void Button5Click(); // add files
    // What adding files came to.
    struct AddResult {
        int failures = 0;   // files that could not be opened
        int duplicates = 0; // files the playlist already held
        int added = 0;
        // FileList index of the first file handed over that the playlist now
        // holds, added now or before; -1 for none.
        int first = -1;
        // The program ended during the add: nothing was added or saved.
        bool abandoned = false;
        // Entries of playlists that are no local files (web addresses), left
        // out, and the playlists that could not be read whole.
        int not_local = 0;
        QStringList damaged;
        // What stopped the add part way; empty when nothing did.
        QString failure;
    };
    // Adds `paths` as the add command adds the files chosen in its dialog,
    // and saves and shows the playlist; with `expand_folders`, a folder adds
    // the audio files under it. Reports nothing.
    AddResult AddFiles(const QStringList& paths, bool expand_folders);
    // The add command's messages for the failures and duplicates counted.
    void ReportAdd(const AddResult& result);
    // Files and folders handed to the player from outside (its command line,
    // a second start, the desktop): added as above, then the first of them
    // plays; with `report`, the add command's messages. Held until the
    // playlist has been read at start-up, and then nothing is returned.
    // `settled`, when given, hears the add's outcome as soon as it is known,
    // before any message box: the result, or the error that stopped it.
    using AddSettled = std::function<void(const AddResult* result, const QString& error)>;
    std::optional<AddResult> OpenFiles(const QStringList& paths, bool report = true,
                                       const AddSettled& settled = {});
    // Runs `handler` as the window's events run theirs: an error it throws is
    // caught here, at the edge, and reported; it never unwinds through Qt's
    // frames. Those who follow the player's state hear of it afterwards.
    void runGuarded(const std::function<void()>& handler);
    void Button6Click();  // remove the selected entry
    void Button7Click();  // clear, after asking
    void Button8Click();  // move up
    void Button9Click();  // move down
    void Button10Click(); // show in the file manager
    // The grid's right-click menu (find, sort, export), at `at` on screen.
    void showGridMenu(const QPoint& at);
    // The list written, where the person chooses in a save dialog, as an
    // M3U8 playlist, whole or not at all, off the window's thread (the place
    // chosen may be a share that stops answering); the window says when it
    // could not.
    void ExportPlaylist();
    bool exporting() const { return jobs_.exporting(); }
    // The list sorted by `key`, or turned round, and saved. The playing
    // track plays on, and next and previous go on from its new place. A
    // sort is worked out off the window's thread and put in place when it
    // is ready (worked out again if the list changed meanwhile).
    void SortPlaylist(playlist::SortKey key);
    bool sorting() const { return jobs_.sorting(); }
    void ReversePlaylist();
    // The find field over the grid: typing selects the first entry whose
    // name holds the text; next and previous go on from the selected one.
    void OpenFind();
    void FindNext(bool forward);
    // Closes the field; the entry found stays selected, the grid's keys on it.
    void CloseFind();
    // Writes FileList whole to the playlist file; throws when it cannot.
    void SavePlaylist();
    void keepUnreadableAside();
    // The engine's end-of-stream report, on its own thread: hands it over.
    static void MySyncEnd(HSYNC handle, DWORD channel, DWORD data, void* user);
    // On the window's thread: the stream `channel` has been heard to its end.
    void TrackEnded(HSTREAM channel);
    // The engine's report that the sound device went and no other opened.
    static void MySyncDeviceFailed(HSYNC handle, DWORD channel, DWORD data, void* user);
    // The output device chosen is missing (at the start, or gone while
    // playing): the default plays, and the window says so.
    static void MySyncOutputMissing(HSYNC handle, DWORD channel, DWORD data, void* user);
    void OutputDeviceMissing();
    // On the window's thread: the playing track pauses, and the window says why.
    void DeviceFailed(HSTREAM channel);
    // Goes on with the search for the track after the one that ended.
    void continueAdvance();
    // The next track, made ready shortly before the playing one ends: the
    // entry the advance rule picks is opened and queued to follow without a
    // gap. Run by the frame tick, with the playing track's `seconds_left`.
    void prepareNextTrack(double seconds_left);
    // Whatever was prepared is given up, to be made again from what the list
    // and the check boxes say now (a track that has already taken over stays).
    void dropPreparation();
    // A prepared track that has taken over from the one before becomes the
    // playing one now, as at the end of a track; before a command acts.
    void settleJoin();
    // The volume in percent (0..100), heard on the perceptual curve, and its
    // change by `steps` 5 % steps; a change shows over the picture for a
    // moment and is kept in the settings file.
    int volume() const { return volume_; }
    void setVolume(int percent);
    void stepVolume(int steps);
    // Loudness levelling by the files' ReplayGain values (KELVARI_REPLAYGAIN_*), kept likewise.
    DWORD replayGain() const { return replay_gain_; }
    // Plays on the output device of node name `name` ("" for the desktop's
    // default) and keeps the choice.
    void setOutputDevice(const QString& name);
    const QString& outputDevice() const { return output_device_; }
    void setReplayGain(DWORD mode);
    // Whether the player starts where it was when it last ended, and whether
    // a start comes up paused there (the picture faded, Space plays); kept.
    bool resume() const { return resume_; }
    void setResume(bool on);
    bool startPaused() const { return start_paused_; }
    void setStartPaused(bool on);
    // Whether the pictures follow what the desktop plays while the player is
    // idle (nothing to play, stopped at the end, or paused and faded); kept.
    bool desktopSound() const { return desktop_sound_; }
    void setDesktopSound(bool on);
    // The desktop's sound is being captured now.
    bool capturingDesktop() const { return desktop_ != 0; }
    // The picture's right-click menu (the volume, the ReplayGain mode, full
    // screen, the two choices above), at `at` on screen.
    void showPictureMenu(const QPoint& at);
    // The picture alone on the whole screen the window is on, and back: the
    // frames are shown there in place of the panel, the fade too.
    void enterFullScreen();
    void leaveFullScreen();
    void toggleFullScreen();
    bool fullScreen() const { return FullScreen->isVisible(); }
    // Where the picture shows now: the panel, or the full screen.
    VisualSurface* picture() const;
    // The playing track's tags, once read: `track` is the tracks_opened they
    // were read for (0 for none yet).
    struct NowTags {
        int track = 0;
        desktop::TrackTags tags;
        QString cover_path;
    };
    const NowTags& nowTags() const { return now_tags_; }
    // The tooltip of the grid's row `row` (from 0) when its tags are known.
    QString rowToolTip(int row) const { return tips_.value(rowPath(row)); }
    // The FileList index of the track prepared or being prepared; -1 for none.
    int preparedIndex() const;
    // The prepared track's stream, once it is open and queued; 0 before.
    HSTREAM preparedStream() const { return next_.stream(); }
    // The search for the next track is still going on.
    bool advancing() const { return advance_.has_value(); }
    // The playlist file has been read into the list.
    bool playlistLoaded() const { return playlist_loaded_; }
    // The equalizer's window ("均衡器…" in the picture's menu), made when first asked for.
    void showEqualizer();
    EqualizerDialog* equalizerDialog() const { return equalizer_dialog_; }

    // The controls, by their names in the window's design.
    QRadioButton* RadioButton1; // "大海", the sea
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton6;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5; // random rotation
    QButtonGroup* SceneGroup;
    QWidget* Panel1;
    VisualSurface* PaintBox2;
    FullScreenPicture* FullScreen; // a window of its own, shown only in full screen
    QProgressBar* ProgressBar1;
    QLabel* Label1;
    controls::TKivButton* KivButton3; // previous
    controls::TKivButton* KivButton1; // play
    controls::TKivButton* KivButton2; // pause
    controls::TKivButton* KivButton4; // next
    PlaylistGrid* FileGrid;
    // The find field, shown over the grid while finding; made when first
    // opened (a text field costs the start-up memory it would never use).
    QLineEdit* FindEdit = nullptr;
    QStringList FileList; // one playlist line per entry; never shown
    // Entries whose drive or share is away for now: not in FileList, not
    // shown, but written back in their places at every save.
    playlist::KeptAside kept_aside;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button9;
    QPushButton* Button10;
    QCheckBox* CheckBox3; // repeat all
    QCheckBox* CheckBox1; // repeat one
    QCheckBox* CheckBox2; // shuffle
    QPushButton* Button1; // hidden; its click decodes the logo
    QLabel* Image1;       // hidden; the colour-rhythm scene's tiles
    QTimer Timer1;        // frame timer
    QTimer Timer2;        // idle timer

    // Playing state.
    HSTREAM song = 0;      // the stream that plays or is paused; 0 for none
    HSTREAM temp = 0;      // a stream opened only to measure a file being added
    QString sone_namepath; // path of the track last opened
    // Which track of its file it is, for a track of an album in one file.
    std::optional<playlist::TrackRange> sone_track;
    QString sone_track_title; // its name in the list, its title for the desktop
    // Whether `entry` is the track last opened.
    bool isPlayingEntry(const playlist::Entry& entry) const {
        return entry.path == sone_namepath && entry.track == sone_track;
    }
    QString time_text;  // duration text of the track last opened
    int Sone_index = 0; // FileList index of the track last opened
    bool mouse_down = false;
    int time_count = 0;    // idle ticks left in the fade
    int tracks_opened = 0; // counts every track opened, so each play has its own number
    int seeks = 0;         // counts every seek, from the bar or from outside
    // Called after every handler has run and whenever a check box changes,
    // for those who follow the player's state from outside the window.
    std::function<void()> state_listener;
    // The pictures' state: frame buffer, palette, tables, colour cycle, logo.
    // The frame buffer's memory when the display shares it (see
    // SharedFrame), made before vis and ended after it.
    std::unique_ptr<SharedFrame> shared_frame_;
    // On Wayland the panel's picture goes onto a surface of its own.
    std::unique_ptr<WaylandPanel> wayland_panel_;
    std::unique_ptr<visual::Visualisation> vis;
    playlist::TextEncoding playlist_encoding = playlist::TextEncoding::Utf8;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class OpenResult { NotAnEntry, Unusable, Opened };
    void buildControls();
    void wireHandlers();
    // `handler` as the window's events call it, through runGuarded.
    std::function<void()> guarded(void (TForm1::*handler)());
    // Saves FileList and rebuilds the view. When the save fails, FileList goes
    // back to `before` (what the file still holds) and the view is rebuilt
    // from it, so list, view and file agree again; then the error is thrown on.
    // `kept_before`: what was kept aside before the change, when it changed too.
    // `file`: the playlist file's bytes, made beforehand from FileList.
    // `numbers_before`: the entry numbers before an edit that moved them
    // (renumber), put back with the list.
    struct EntryNumbers;
    void commitPlaylist(const QStringList& before, const playlist::KeptAside* kept_before = nullptr,
                        const QByteArray* file = nullptr,
                        const EntryNumbers* numbers_before = nullptr);
    // The numbers that name entries of the list, besides the view's: the
    // playing track's, the prepared next track's and the advance's.
    struct EntryNumbers {
        int playing = 0;
        int prepared = -1;
        std::optional<playback::AdvanceSearch> advance;
    };
    EntryNumbers entryNumbers() const;
    void restoreNumbers(const EntryNumbers& numbers);
    // Moves each of those numbers, and the selection's, to where `place`
    // puts its entry of the list as it is now in the list about to be:
    // called once per change of the list, before it is saved, so that the
    // save's own file check finds them in step with the list it checks.
    // Returns the selected entry's new index, -1 for none.
    int renumber(const std::function<qsizetype(qsizetype)>& place);
    // Runs the window's events until `job` has finished, showing its progress
    // (with a cancel button) once it has run for about half a second.
    // Interrupted: the program is ending.
    enum class Measuring { Finished, Cancelled, Interrupted };
    Measuring waitForMeasuring(MeasureJob& job);
    // Opens FileList item k and plays it; Unusable when its file is missing or
    // cannot be decoded (the playing track then goes on).
    // From `from_seconds` into it; with `play` false, it is opened and waits
    // there for play.
    OpenResult OpenEntry(int k, bool select_row, bool show_pause, double from_seconds = 0,
                         bool play = true);
    // The start-up's own first track: the entry that was playing when the
    // player last ended, from where it was heard, when the player is to
    // remember that and the entry is still in the list; row 1 otherwise.
    // Paused there when a start is to come up paused.
    void startSession();
    // At the end: the entry playing and the position heard, for the next
    // start; taken while the sound plays, kept once it has stopped.
    struct HeardSession {
        bool keep = false;
        QString entry;
        double seconds = 0;
        std::int64_t track = -1; // its track's first frame, for a track of an album
    };
    HeardSession heardSession();
    void keepSession(const HeardSession& heard);
    // The bar and the time label for the position heard now; the seconds left.
    double showTime();
    // Makes `opened`, the stream of FileList item k (`entry`), the playing
    // track in place of the one before.
    void startStream(int k, const playlist::Entry& entry, HSTREAM opened, bool select_row,
                     bool show_pause);
    // The prepared track becomes the playing one.
    void adoptPrepared();
    void showMissing(int k);
    void startIdleFade();
    // The capture of the desktop's sound starts or ends as the option, the
    // player and the window now stand; after every handler.
    void updateDesktopSound();
    bool playerIdle() const;
    // The capture's word that sound came after silence (on its thread), and
    // its frames on the window's thread while there is sound.
    static void MySyncDesktopSound(void* user);
    void DesktopSoundCame();
    void DesktopTimerTimer();
    // Shows the play button (or the pause button) in their shared place.
    void showPlayButton(bool play);
    void wireKeyboard();
    // The settings file's volume, ReplayGain mode, picture, play modes and
    // window place, set before the window first shows; later changes are kept.
    void applySettings();
    // The six pictures' radio buttons from left to right.
    std::array<QRadioButton*, kScenes> sceneButtons() const;
    // A move not yet written to the settings file is written now.
    void keepPlace();
    void wheelVolume(const QWheelEvent& wheel);
    void keyPressEvent(QKeyEvent* event) override;
    // What the window's event filter hands on; each says whether it took the event.
    // A drag over the grid or the panel: what it carries is taken or refused.
    bool dragEvent(QWidget* target, QEvent* event);
    // A key the grid or the full-screen picture would otherwise take.
    bool keyEvent(QObject* watched, const QKeyEvent& key);
    // The wheel, a double click or a right click on the picture (the wheel on
    // the transport buttons too).
    bool pictureEvent(QObject* watched, QEvent* event);
    // A press, move or release on the progress bar.
    bool progressBarEvent(QEvent* event);
    // Whether anybody can see the panel: a hidden or minimised window draws
    // no pictures.
    bool panelShown() const;
    // The colour cycle's step and the checked scene's frame of `source` (the
    // playing track, or the desktop's sound), then presents it.
    void drawFrame(HSTREAM source);
    // Whether the X server may still be reading the frame buffer.
    bool frameBeingRead() const;
    // Hands the frame buffer to the panel, with which of its rows are black.
    void present();
    void seekTo(int x);
    // Runs `handler` (guarded) from the event loop, once no add is measuring.
    void whenNotAdding(std::function<void()> handler);
    // Starts the check of FileList's files and takes its answer if it comes within `wait`.
    void checkFiles(std::chrono::milliseconds wait);
    // The check's answer, come after its list was shown: the entries it takes
    // out leave the view, the selection and the playing track's number
    // following the entries they stood for.
    void checkAnswered();
    // The finished check's answer; the check is done with.
    PresenceCheck::Answer takeCheck();
    // The playing track's tags are read, off the window's thread.
    void readTags();
    // Takes what the tag jobs have read.
    void tagsRead();
    // The file of the grid's row `row` (from 0); empty for none.
    QString rowPath(int row) const;
    // The pointer rests on the grid: the row's tags as its tooltip.
    bool gridToolTip(const QHelpEvent& help);
    // Works out the list's new order off the window's thread: sorted by
    // `key`, or turned round without one.
    void startReorder(std::optional<playlist::SortKey> key);
    // FileList in `order` (see playlist_order.h), saved and shown, the
    // playing and the selected entry followed to their new places; `file`,
    // when given, the playlist file's bytes for it, made beforehand.
    void reorderPlaylist(const std::vector<qsizetype>& order, const QByteArray* file = nullptr);
    // The text of the find field changed: the first entry that holds it.
    void findTyped();
    // The names the find looks through: gathered off the window's thread
    // from the moment the field opens, and waited for (a moment's work on
    // the list in memory) if a key needs them sooner.
    void gatherNames();
    const playlist::PlaylistFinder& names();
    // The grid shows the list afresh.
    void listShown();
    // What the sort job came to.
    void sorted();
    // Selects and shows the grid's entry `index` (of FileList) found by a find.
    void showFound(qsizetype index);
    // What the export job came to.
    void exportWritten();
    bool audio_started_ = false;
    bool playlist_loaded_ = false;
    // The playlist file could not be read at start-up: it is kept aside
    // before the first save writes a new one in its place.
    bool playlist_unreadable_ = false;
    bool adding_ = false;       // an add is measuring its files
    QStringList pending_files_; // handed over before the playlist was read or during an add
    std::vector<std::function<void()>> after_add_; // handlers waiting for an add to end
    std::optional<playback::AdvanceSearch> advance_;
    NextTrack next_; // the track after the playing one, made ready
    std::unique_ptr<PresenceCheck> check_;
    bool check_again_ = false;                         // the list changed while check_ was asking
    std::chrono::steady_clock::duration check_took_{}; // by the last check answered
    QTimer check_poll_;                                // looks for check_'s answer
    std::unique_ptr<TagJob> tag_job_;                  // the playing track's
    int tag_job_track_ = 0;                            // the tracks_opened it reads for
    NowTags now_tags_;
    // The equalizer as set, its window, and the wait before it is written.
    EqualizerDialog::State equalizer_;
    QPointer<EqualizerDialog> equalizer_dialog_;
    QTimer equalizer_save_;
    void loadEqualizer(const PlayerSettings& settings);
    std::vector<playback::EqualizerPreset> importEqualizerPresets();
    // The file's own tags as last read, for the next track of the same
    // album, which reads nothing again.
    QString file_tags_path_;
    NowTags file_tags_;
    // The playing track's tags: the file's, with its sheet's word over them
    // for a track of an album.
    NowTags playingTags(const NowTags& file) const;
    std::unique_ptr<TagJob> tip_job_; // a grid row's
    QString tip_wanted_;              // the file whose tooltip the pointer waits for
    QHash<QString, QString> tips_;    // each file's tooltip, once read ("" for no tags)
    QTimer tag_poll_;                 // looks for the jobs' answers
    // The sort, the export and the find's names, worked out off the window's thread.
    ListJobs jobs_{guarded(&TForm1::sorted), guarded(&TForm1::exportWritten)};
    // What the time label was last built from (it changes once a second).
    std::int64_t label_seconds_ = -1;
    QString label_duration_;

    Seams seams_;
    SettingsFile settings_{seams_.playlist_path()};
    int volume_ = 100;
    DWORD replay_gain_ = KELVARI_REPLAYGAIN_OFF;
    QString output_device_; // a node name, "" for the default
    bool resume_ = false;
    bool start_paused_ = false;
    bool desktop_sound_ = false;
    HRECORD desktop_ = 0;            // the capture of the desktop's sound, while it runs
    QTimer desktop_timer_;           // its frames, while there is sound
    bool desktop_fade_ = false;      // the fade running is for the desktop's silence
    QElapsedTimer desktop_tried_;    // since the last start that failed
    int wheel_rest_ = 0;             // wheel turns not yet a whole notch
    std::optional<QPoint> shown_at_; // the window's place once shown, and after each move
    QTimer place_timer_;             // writes the window's place once it stands still
    bool activated_ = false;
    bool destroyed_ = false;
};

} // namespace kelvari::app
