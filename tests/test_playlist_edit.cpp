// The six playlist buttons on the real window and engine (SDL's dummy output),
// with the file dialog, message boxes and file manager replaced.
#include "background_job.h"
#include "longest_wait.h"
#include "lossless_text.h"
#include "main_window.h"
#include "playlist_grid.h"
#include "playlist_line.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using kelvari::app::TForm1;
using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::q;
using kelvari::test::wait_for;
using Shown = std::vector<std::pair<QString, QString>>;

namespace {

struct FakeDialog : kelvari::app::FileDialog {
    QStringList files;
    QStringList filters_seen;
    QStringList openFiles(QWidget*, const QStringList& filters) override {
        filters_seen = filters;
        return files;
    }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

struct FakeFileManager : kelvari::app::FileManager {
    QStringList shown;
    void showItem(const QString& path) override { shown << path; }
};

class Editing : public kelvari::test::WindowTest {
protected:
    void start(const QStringList& lines, bool play = false) {
        make_window(lines, &dialog_, &files_);
        form_->FileList = lines;
        form_->LoadFILE();
        if (play) form_->FileGridDblClick();
    }
    QByteArray saved_bytes() const {
        QFile f(playlist_);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The window's seams, with the files' presence told by `presence` and an
    // edit waiting `check_wait` for it.
    kelvari::app::Seams
    seams(kelvari::backstage::PresenceCheck::Presence presence,
          std::chrono::milliseconds check_wait = std::chrono::milliseconds(15)) {
        kelvari::app::Seams seams{&boxes_, BASS_GetVersion, [this] { return playlist_; }, &dialog_,
                                  &files_};
        seams.presence = std::move(presence);
        seams.check_wait = check_wait;
        return seams;
    }
    // Four entries, the first two of files of the test's own (which it may take away).
    struct Four {
        QString a, b, c, d;
    };
    Four four_entries() {
        std::filesystem::copy_file(fixture("tone.wav"), dir_.file("a.wav"));
        std::filesystem::copy_file(fixture("tone.wav"), dir_.file("b.wav"));
        return {entry(dir_.file("a.wav"), "00:03"), entry(dir_.file("b.wav"), "00:03"),
                entry(fixture("tone.mp3"), "00:03"), entry(fixture("tone10.wav"), "00:10")};
    }

    FakeDialog dialog_;
    FakeFileManager files_;
};

TEST_F(Editing, AddCountsFailuresAndDuplicatesAfterSaving) {
    start({"", entry(fixture("tone.wav"), "00:03"), "  \t"});
    form_->selectGridRow(2);
    dialog_.files = {q(fixture("tone.mp3")), q(fixture("cut_header.wav")), q(fixture("tone.wav")),
                     q(dir_.file("no\nsuch.mp3")), q(fixture("bad_codec.wav"))};
    form_->Button5Click();
    EXPECT_EQ(dialog_.filters_seen.size(), 10);
    EXPECT_EQ(dialog_.filters_seen.first(), "Mp3 文件(*.mp3)");
    EXPECT_EQ(dialog_.filters_seen[7], "播放列表(*.m3u *.m3u8 *.pls *.xspf)");
    EXPECT_EQ(dialog_.filters_seen[8], "CUE 文件(*.cue)");
    EXPECT_EQ(dialog_.filters_seen.last(), "所有文件(*.*)");
    const QStringList expected = {entry(fixture("tone.wav"), "00:03"),
                                  entry(fixture("tone.mp3"), "00:03")};
    EXPECT_EQ(form_->FileList, expected); // blank lines gone, one entry appended
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(form_->currentGridRow(), 1);
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", "3个文件打开失败，可能是不支持的歌曲格式！"},
                                   {"plain", "1个文件已存在于播放列表中，不能重复导入！"}}));
    EXPECT_EQ(form_->song, 0u); // adding never touches playback

    boxes_.shown.clear();
    dialog_.files = {};
    form_->Button5Click(); // cancelled: nothing
    EXPECT_TRUE(boxes_.shown.empty());
}

// A playlist chosen in the add's dialog adds the files it lists, in its
// order, through the add's own rules; what it lists that is no local file,
// and a playlist that cannot be read whole, are each said once.
TEST_F(Editing, APlaylistAddsTheFilesItListsAndSaysWhatItLeftOut) {
    start({entry(fixture("tone.wav"), "00:03")});
    std::filesystem::copy_file(fixture("tone.mp3"), dir_.file("here.mp3"));
    std::ofstream(dir_.file("list.m3u")) << "#EXTM3U\n#EXTINF:3,here\nhere.mp3\n"
                                         << "http://radio.example/live\n"
                                         << fixture("tone.wav") << "\n"
                                         << "file://" << fixture("tone10.wav") << "\n"
                                         << "cut.xspf\n";
    std::ofstream(dir_.file("cut.xspf"))
        << "<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
        << "<track><location>file://" << fixture("tone.ogg") << "</location></track><tra";
    dialog_.files = {q(dir_.file("list.m3u"))};
    form_->Button5Click();
    const QStringList expected = {
        entry(fixture("tone.wav"), "00:03"), entry(dir_.file("here.mp3"), "00:03"),
        entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.ogg"), "00:03")};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", "1个文件已存在于播放列表中，不能重复导入！"},
                                   {"plain", "1个播放列表条目不是本机文件（如网络地址），已跳过！"},
                                   {"plain", "播放列表文件已损坏，只导入了能读出的部分：" +
                                                 q(dir_.file("cut.xspf"))}}));
}

TEST_F(Editing, AnAddStuckInAReadKeepsTheWindowAnsweringAndIsCancelledAtOnce) {
    start({});
    // A file whose opening never returns (a share that stopped answering),
    // after a good file and a broken one.
    kelvari::test::HangingFile hung(fixture("tone.ogg"), dir_.file("hung.ogg"));
    ASSERT_TRUE(hung.held());
    dialog_.files = {q(fixture("tone.wav")), q(fixture("empty.mp3")), q(hung.path()),
                     q(fixture("tone.mp3"))};

    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    bool progress_seen = false;
    QTimer watcher; // cancels the add once its progress shows
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = form_->findChild<QProgressDialog*>();
        if (!progress || !progress->isVisible() || progress_seen) return;
        progress_seen = true;
        progress->findChild<QPushButton*>()->click();
    });
    watcher.start(20);
    form_->Button5Click(); // returns once cancelled, though the read still hangs

    EXPECT_GT(ticks, 10); // the window's timers ran all along
    EXPECT_TRUE(progress_seen);
    // What was measured before the cancel is kept, whole; the rest is not added.
    EXPECT_EQ(form_->FileList, QStringList{entry(fixture("tone.wav"), "00:03")});
    EXPECT_EQ(saved(), form_->FileList);
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", "1个文件打开失败，可能是不支持的歌曲格式！"}}));
    // The progress does not come back while the read goes on hanging.
    const int ticks_then = ticks;
    ASSERT_TRUE(wait_for([&] { return ticks > ticks_then + 20; }));
    auto* progress = form_->findChild<QProgressDialog*>();
    EXPECT_TRUE(!progress || !progress->isVisible());
    hung.release(); // the measuring thread ends by itself
    EXPECT_TRUE(wait_for([] { return kelvari::backstage::JobsStillOut() == 0; }));
}

TEST_F(Editing, ABigAddIntoABigListKeepsTheWindowAnswering) {
    // 20 000 entries, then a folder of 20 000 more handed over as a second
    // start hands it (each its own name, linked to one small file).
    constexpr int kEach = 20000;
    const auto wav = dir_.file("one.wav");
    kelvari::test::write_wav(wav, 441, kelvari::test::ramp_sample);
    std::filesystem::create_directories(dir_.file("listed"));
    std::filesystem::create_directories(dir_.file("new"));
    QStringList lines;
    for (int i = 0; i < kEach; ++i) {
        const auto listed = dir_.file("listed/" + std::to_string(i) + ".wav");
        std::filesystem::create_hard_link(wav, listed);
        std::filesystem::create_hard_link(wav, dir_.file("new/" + std::to_string(i) + ".wav"));
        lines << entry(listed, "00:00");
    }
    start(lines);
    ASSERT_EQ(form_->FileList.size(), kEach);

    // The window's event loop timed all through the add.
    kelvari::test::LongestWait wait;
    const auto result = form_->AddFiles({q(dir_.file("new"))}, true);
    const qint64 longest = wait.ms();
    EXPECT_EQ(result.added, kEach);
    EXPECT_EQ(form_->FileList.size(), 2 * kEach);
    EXPECT_EQ(saved().size(), 2 * kEach);
    // Comparing each new line with the whole list froze it for 4 s; the
    // budget of 200 ms is measured by bench_add_files, this only catches a
    // return of that kind of stall.
    EXPECT_LT(longest, 2000) << "the window did not answer for " << longest << " ms";
    RecordProperty("longest_wait_ms", int(longest));
    std::printf("longest wait for the window: %lld ms\n", static_cast<long long>(longest));
}

TEST_F(Editing, EntriesOfAnAbsentDriveOutliveEditsAndARestart) {
    // A drive unplugged leaves no folder, or, listed in fstab, its mount
    // point as an empty folder.
    for (const bool mount_point_left : {false, true}) {
        SCOPED_TRACE(mount_point_left ? "an empty mount point" : "no folder");
        std::filesystem::remove_all(dir_.file("usb"));
        std::filesystem::create_directories(dir_.file("usb"));
        std::filesystem::copy_file(fixture("tone.wav"), dir_.file("usb/b.wav"));
        const QString a = entry(fixture("tone.mp3"), "00:03"),
                      b = entry(dir_.file("usb/b.wav"), "00:03"),
                      c = entry(fixture("tone.ogg"), "00:03");
        std::filesystem::rename(dir_.file("usb"), dir_.file("elsewhere"));
        if (mount_point_left) std::filesystem::create_directories(dir_.file("usb"));
        start({a, b, c});
        EXPECT_EQ(form_->FileList, (QStringList{a, c}));
        EXPECT_EQ(form_->FileGrid->rowCount(), 2);
        form_->selectGridRow(1);
        form_->Button6Click(); // remove a
        EXPECT_EQ(form_->FileList, QStringList{c});
        EXPECT_EQ(saved(), (QStringList{b, c}));

        // The player ends and starts again while the drive is still away.
        form_.reset();
        open_window(&dialog_, &files_);
        form_->FormActivate();
        EXPECT_EQ(form_->FileList, QStringList{c});
        form_.reset();
        EXPECT_EQ(saved(), (QStringList{b, c}));

        // The drive is back for the next start.
        std::filesystem::remove(dir_.file("usb"));
        std::filesystem::rename(dir_.file("elsewhere"), dir_.file("usb"));
        open_window(&dialog_, &files_);
        form_->FormActivate();
        EXPECT_EQ(form_->FileList, (QStringList{b, c}));
        EXPECT_EQ(form_->FileGrid->text(0, 1), "b.wav");
        EXPECT_TRUE(boxes_.shown.empty());
        form_.reset();
    }
}

TEST_F(Editing, NamesWithBarsAndQuotesComeBackWhole) {
    start({});
    const auto bar = dir_.file("a|b.wav"), quote = dir_.file("say \"hi\".wav");
    std::filesystem::copy_file(fixture("tone.wav"), bar);
    std::filesystem::copy_file(fixture("tone.wav"), quote);
    dialog_.files = {q(bar), q(quote)};
    form_->Button5Click();
    const QStringList lines = saved();
    ASSERT_EQ(lines.size(), 2);
    kelvari::playlist::Entry a, b;
    ASSERT_TRUE(kelvari::playlist::ParseEntry(lines[0], a));
    ASSERT_TRUE(kelvari::playlist::ParseEntry(lines[1], b));
    EXPECT_EQ(a.path, q(bar));
    EXPECT_EQ(a.name, "a|b.wav");
    EXPECT_EQ(b.path, q(quote));
    EXPECT_EQ(form_->FileGrid->rowCount(), 2); // both still found on disk
}

TEST_F(Editing, ANameThatIsNotUtf8IsAddedSavedReadBackAndPlayed) {
    const std::string raw = dir_.file("caf\xE9.wav"); // a Latin-1 name
    std::filesystem::copy_file(fixture("tone10.wav"), raw);
    const QString path = kelvari::playlist::DecodeFileName(QByteArray::fromStdString(raw));
    // A line that is not an entry, holding such a byte, stays as it was.
    const QByteArray junk = "not an entry \xE9\xFF";
    start({});
    {
        QFile f(playlist_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk + "\r\n");
    }
    kelvari::playlist::TextEncoding e;
    form_->FileList = kelvari::playlist::ReadPlaylistFile(playlist_, e);
    form_->LoadFILE();

    dialog_.files = {path};
    form_->Button5Click();
    const QByteArray raw_dir = QByteArray::fromStdString(dir_.file(""));
    EXPECT_EQ(saved_bytes(), junk + "\r\ncaf\xE9.wav|00:10|" + raw_dir + "caf\xE9.wav\r\n");
    EXPECT_TRUE(boxes_.shown.empty());

    // Read back and played from the list.
    form_->FileList = kelvari::playlist::ReadPlaylistFile(playlist_, e);
    form_->LoadFILE();
    ASSERT_EQ(form_->FileList.size(), 2);
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(form_->sone_namepath, path);

    // What Qt's own file dialog hands over for that name leads back to it.
    QString lossy = QString::fromUtf8(QByteArray::fromStdString(raw));
    ASSERT_TRUE(lossy.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(kelvari::app::RecoverFileName(lossy), path);

    // And the file manager is asked for exactly those bytes.
    EXPECT_EQ(kelvari::app::ShowItemsMessage(path).arguments()[0].toStringList(),
              QStringList{"file://" + QString::fromLatin1(raw_dir.toPercentEncoding("/")) +
                          "caf%E9.wav"});
}

TEST_F(Editing, RemoveKeepsASensibleSelection) {
    const QStringList three = {entry(fixture("tone.wav"), "00:03"),
                               entry(fixture("tone.mp3"), "00:03"),
                               entry(fixture("tone.ogg"), "00:03")};
    start(three);
    form_->selectGridRow(3);
    form_->Button6Click();
    EXPECT_EQ(form_->currentGridRow(), 2);
    EXPECT_EQ(saved(), three.mid(0, 2));
    form_->selectGridRow(1);
    form_->Button6Click();
    EXPECT_EQ(form_->currentGridRow(), 1);
    EXPECT_EQ(form_->FileGrid->text(0, 1), "tone.mp3");
    EXPECT_EQ(saved(), three.mid(1, 1));
}

TEST_F(Editing, RemovingThePlayingTrackStartsTheOneThatMovesUp) {
    start({entry(fixture("tone10.wav"), "00:10"), entry(fixture("short.wav"), "00:00")}, true);
    const HSTREAM removed = form_->song;
    ASSERT_EQ(BASS_ChannelIsActive(removed), BASS_ACTIVE_PLAYING);
    form_->Button6Click();
    EXPECT_NE(form_->song, removed);
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(form_->Sone_index, 0);
    EXPECT_EQ(form_->sone_namepath, q(fixture("short.wav")));
    EXPECT_TRUE(form_->Timer1.isActive());
    // It advances at its end like any other track: here the list ends.
    EXPECT_TRUE(wait_for([&] { return form_->song == 0; }));
}

TEST_F(Editing, RemovingTheOnlyPlayingTrackPausesIt) {
    start({entry(fixture("tone10.wav"), "00:10")}, true);
    const HSTREAM playing = form_->song;
    form_->Button6Click();
    EXPECT_EQ(BASS_ChannelIsActive(playing), BASS_ACTIVE_PAUSED);
    EXPECT_TRUE(form_->KivButton2->isVisibleTo(form_.get())); // the pause button stays
    EXPECT_TRUE(form_->Timer2.isActive());
    EXPECT_EQ(form_->time_count, 200);
    EXPECT_EQ(form_->FileGrid->rowCount(), 1);
    EXPECT_EQ(saved_bytes(), QByteArray());
}

TEST_F(Editing, RemovingAnEntryWhoseFileIsGoneWhileATrackPlays) {
    const auto gone = dir_.file("gone.wav");
    std::filesystem::copy_file(fixture("tone.wav"), gone);
    start({entry(fixture("tone10.wav"), "00:10"), entry(gone, "00:03")}, true);
    std::filesystem::remove(gone);
    form_->selectGridRow(2);
    form_->Button6Click();
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", q(gone) + ",此歌曲文件已失效！"}}));
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
}

TEST_F(Editing, ClearAsksFirst) {
    start({entry(fixture("tone10.wav"), "00:10")}, true);
    form_->playlist_encoding = kelvari::playlist::TextEncoding::Utf8Bom;
    boxes_.answer = false;
    form_->Button7Click();
    EXPECT_EQ(boxes_.shown, (Shown{{"question 提示", "确定要清空歌曲列表吗?"}}));
    EXPECT_EQ(form_->FileList.size(), 1);
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);

    boxes_.answer = true;
    const HSTREAM playing = form_->song;
    form_->Button7Click();
    EXPECT_TRUE(form_->FileList.isEmpty());
    EXPECT_EQ(saved_bytes(), QByteArray("\xEF\xBB\xBF")); // empty, with the list's mark
    EXPECT_EQ(form_->song, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(playing), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(form_->KivButton1->isVisibleTo(form_.get()));
    EXPECT_EQ(form_->Label1->text(), "00:00 / 00:00");
    EXPECT_EQ(form_->ProgressBar1->value(), 0);
    EXPECT_TRUE(form_->Timer2.isActive());
}

TEST_F(Editing, MovesSwapAndSaveButNotPastTheEnds) {
    const QStringList two = {entry(fixture("tone.wav"), "00:03"),
                             entry(fixture("tone.mp3"), "00:03")};
    start(two);
    const auto untouched = [&](const std::function<void()>& command) {
        const QByteArray before = saved_bytes();
        const auto mtime = QFileInfo(playlist_).lastModified();
        command();
        return saved_bytes() == before && QFileInfo(playlist_).lastModified() == mtime;
    };
    form_->selectGridRow(1);
    EXPECT_TRUE(untouched([&] { form_->Button8Click(); })); // up on the first row
    form_->selectGridRow(2);
    EXPECT_TRUE(untouched([&] { form_->Button9Click(); })); // down on the last row
    form_->Button8Click();
    EXPECT_EQ(saved(), (QStringList{two[1], two[0]}));
    EXPECT_EQ(form_->currentGridRow(), 1);
    form_->Button9Click();
    EXPECT_EQ(saved(), two);
    EXPECT_EQ(form_->currentGridRow(), 2);

    form_->FileList.clear(); // the empty row of an empty list
    form_->LoadFILE();
    for (auto command : {&TForm1::Button6Click, &TForm1::Button8Click, &TForm1::Button9Click,
                         &TForm1::Button10Click})
        EXPECT_TRUE(untouched([&] { (form_.get()->*command)(); }));
    EXPECT_TRUE(files_.shown.isEmpty());
}

TEST_F(Editing, ShowInFolder) {
    const auto gone = dir_.file("gone ü.wav");
    std::filesystem::copy_file(fixture("tone.wav"), gone);
    start({entry(fixture("tone.wav"), "00:03"), entry(gone, "00:03")});
    form_->Button10Click();
    EXPECT_EQ(files_.shown, QStringList{q(fixture("tone.wav"))});
    std::filesystem::remove(gone);
    form_->selectGridRow(2);
    form_->Button10Click();
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", "此歌曲文件已失效！"}}));
    EXPECT_EQ(files_.shown.size(), 1);

    // What the desktop's file manager is asked, for an awkward name.
    const QDBusMessage call = kelvari::app::ShowItemsMessage("/music/a b#1 ü.mp3");
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(),
              QStringList{"file:///music/a%20b%231%20%C3%BC.mp3"});
    EXPECT_EQ(call.arguments()[1].toString(), "");
}

TEST(FileDialog, AllFilesListsNamesWithoutADot) {
    const QStringList captions = {"Mp3 文件(*.mp3)", "所有文件(*.*)"};
    QFileDialog dialog;
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(kelvari::app::DialogNameFilters(captions));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    dialog.selectNameFilter(dialog.nameFilters()[0]);
    EXPECT_EQ(model->nameFilters(), QStringList{"*.mp3"});
    dialog.selectNameFilter(dialog.nameFilters()[1]);
    EXPECT_EQ(model->nameFilters(), QStringList{"*"});
    // What the user reads is the caption itself.
    auto* choice = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->itemText(0), "Mp3 文件(*.mp3)");
    EXPECT_EQ(choice->itemText(1), "所有文件(*.*)");
}

// The names the view shows, row by row.
QStringList grid_names(const TForm1& form) {
    QStringList names;
    for (int r = 0; r < form.FileGrid->rowCount(); ++r)
        names << form.FileGrid->text(r, 1);
    return names;
}

// A look-up of the files that answers only once let go, as one on a network
// mount that stopped answering would; it says "gone" for the paths in `gone`.
class HeldLookUp {
public:
    kelvari::backstage::PresenceCheck::Presence presence() {
        return [s = state_](const QString& path) {
            ++s->asked;
            std::unique_lock lock(s->mutex);
            s->let_go.wait(lock, [&] { return !s->held; });
            if (s->away.contains(path)) return kelvari::playlist::FilePresence::Unreachable;
            return s->gone.contains(path) ? kelvari::playlist::FilePresence::Gone
                                          : kelvari::playlist::FilePresence::Present;
        };
    }
    // Answers from now on: the files of `gone` are gone, those of `away` unreachable.
    void let_go(const QStringList& gone, const QStringList& away = {}) {
        const std::lock_guard lock(state_->mutex);
        state_->gone = gone;
        state_->away = away;
        state_->held = false;
        state_->let_go.notify_all();
    }
    void hold() {
        const std::lock_guard lock(state_->mutex);
        state_->held = true;
    }
    int asked() const { return state_->asked; }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable let_go;
        bool held = true;
        QStringList gone, away;
        std::atomic<int> asked{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(Editing, ACheckOfTheFilesThatHangsNeverHoldsTheWindow) {
    const auto [la, lb, lc, ld] = four_entries();
    const auto b = dir_.file("b.wav");
    HeldLookUp look_up;
    // Were the window to wait for the look-up, it is let go after a while all
    // the same, and the test fails rather than hangs.
    std::jthread fail_safe([&](std::stop_token stop) {
        std::mutex m;
        std::unique_lock lock(m);
        std::condition_variable_any().wait_for(lock, stop, std::chrono::seconds(20),
                                               [] { return false; });
        if (!stop.stop_requested()) look_up.let_go({q(b)});
    });

    kelvari::playlist::WritePlaylistFile(playlist_, {la, lb, lc, ld},
                                         kelvari::playlist::TextEncoding::Utf8);
    form_ = std::make_unique<TForm1>(seams(look_up.presence()));
    QElapsedTimer clock;
    clock.start();
    form_->FileList = {la, lb, lc, ld};
    form_->LoadFILE();
    // The list is shown as it is, unchecked for now.
    EXPECT_EQ(form_->FileGrid->rowCount(), 4);
    EXPECT_TRUE(form_->checkingFiles());
    form_->selectGridRow(4);
    form_->FileGridDblClick();
    ASSERT_EQ(form_->sone_namepath, q(fixture("tone10.wav")));
    form_->selectGridRow(3);
    form_->Button8Click(); // c moves up: a, c, b, d
    form_->selectGridRow(2);
    EXPECT_EQ(saved(), (QStringList{la, lc, lb, ld}));
    EXPECT_LT(clock.elapsed(), 10000) << "the window waited for the look-up";
    EXPECT_EQ(look_up.asked(), 1) << "a second check started while one hangs";

    // b turns out to be gone: it leaves the view, and the selected entry and
    // the playing track keep their entries, with their new numbers.
    look_up.let_go({q(b)});
    EXPECT_TRUE(wait_for([&] { return !form_->checkingFiles(); }));
    EXPECT_EQ(form_->FileList, (QStringList{la, lc, ld}));
    EXPECT_EQ(grid_names(*form_), (QStringList{"a.wav", "tone.mp3", "tone10.wav"}));
    EXPECT_EQ(form_->currentGridRow(), 2);
    EXPECT_EQ(form_->Sone_index, 2);
    EXPECT_EQ(saved(), (QStringList{la, lc, lb, ld})); // the next save writes it without b
    EXPECT_TRUE(boxes_.shown.empty());

    // The window closes while a check hangs: nothing waits for it.
    look_up.hold();
    form_->LoadFILE();
    ASSERT_TRUE(form_->checkingFiles());
    clock.restart();
    form_.reset();
    EXPECT_LT(clock.elapsed(), 10000);
    look_up.let_go({});
    EXPECT_TRUE(wait_for([] { return kelvari::backstage::JobsStillOut() == 0; }));
}

// An entry before the playing one found gone by the check of the files: the
// playing track's number follows its entry the same way whether the check
// answered while the window waited or afterwards, so previous and next name
// the same tracks either way.
TEST_F(Editing, ThePlayingNumberFollowsItsEntryHoweverLateTheCheckAnswers) {
    const auto [la, lb, lc, ld] = four_entries();
    const auto b = dir_.file("b.wav");
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the answer comes late" : "the answer comes in time");
        HeldLookUp look_up;
        look_up.let_go({});
        kelvari::playlist::WritePlaylistFile(playlist_, {la, lb, lc, ld},
                                             kelvari::playlist::TextEncoding::Utf8);
        form_ = std::make_unique<TForm1>(
            seams(look_up.presence(),
                  late ? std::chrono::milliseconds(0) : std::chrono::milliseconds(30000)));
        form_->FileList = {la, lb, lc, ld};
        form_->LoadFILE();
        ASSERT_TRUE(wait_for([&] { return !form_->checkingFiles(); }));
        form_->selectGridRow(4);
        form_->FileGridDblClick();
        ASSERT_EQ(form_->Sone_index, 3);
        // b has gone meanwhile; the next rebuild's check finds it so.
        if (late)
            look_up.hold();
        else
            look_up.let_go({q(b)});
        form_->LoadFILE();
        if (late) {
            EXPECT_TRUE(form_->checkingFiles());
            look_up.let_go({q(b)});
        }
        ASSERT_TRUE(wait_for([&] { return !form_->checkingFiles(); }));
        EXPECT_EQ(form_->FileList, (QStringList{la, lc, ld}));
        EXPECT_EQ(form_->Sone_index, 2);
        form_->KivButton3Click(); // previous: the entry before the playing one
        EXPECT_EQ(form_->sone_namepath, q(fixture("tone.mp3")));
        form_.reset();
    }
}

// A late answer of the check sets an entry aside while an add measures its
// files; the add's save then fails: the list goes back to what it was after
// that answer, and the entry set aside is written once at the next save.
TEST_F(Editing, AFailedSaveAfterALateCheckKeepsEachEntryOnce) {
    std::filesystem::create_directories(dir_.file("usb"));
    std::filesystem::copy_file(fixture("tone.wav"), dir_.file("usb/b.wav"));
    const QString la = entry(fixture("tone.mp3"), "00:03"),
                  lb = entry(dir_.file("usb/b.wav"), "00:03");
    HeldLookUp look_up;
    kelvari::playlist::WritePlaylistFile(playlist_, {la, lb},
                                         kelvari::playlist::TextEncoding::Utf8);
    form_ = std::make_unique<TForm1>(seams(look_up.presence(), std::chrono::milliseconds(0)));
    form_->FileList = {la, lb};
    form_->LoadFILE(); // its check hangs
    ASSERT_TRUE(form_->checkingFiles());
    // A folder in the playlist file's place: the add's save fails.
    std::filesystem::remove(playlist_.toStdString());
    std::filesystem::create_directory(playlist_.toStdString());
    // The added file's opening waits until the check has answered that b's
    // drive has gone away.
    kelvari::test::HangingFile hung(fixture("tone.ogg"), dir_.file("hung.ogg"));
    ASSERT_TRUE(hung.held());
    dialog_.files = {q(hung.path())};
    QTimer::singleShot(50, [&] { look_up.let_go({}, {q(dir_.file("usb/b.wav"))}); });
    QTimer answered;
    QObject::connect(&answered, &QTimer::timeout, [&] {
        if (!form_->checkingFiles()) hung.release();
    });
    answered.start(10);
    QTest::mouseClick(form_->Button5, Qt::LeftButton);
    answered.stop();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].first, "error");
    EXPECT_EQ(form_->FileList, QStringList{la});
    // The playlist can be written again: b is there once, in its place.
    std::filesystem::remove(playlist_.toStdString());
    form_->SavePlaylist();
    EXPECT_EQ(saved(), (QStringList{la, lb}));
}

QStringList names_of(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines) {
        kelvari::playlist::Entry e;
        if (kelvari::playlist::ParseEntry(line, e)) names << e.name;
    }
    return names;
}

TEST_F(Editing, ASaveThatFailsLeavesListViewAndFileInAgreement) {
    const QStringList three = {entry(fixture("tone.wav"), "00:03"),
                               entry(fixture("tone.mp3"), "00:03"),
                               entry(fixture("tone.ogg"), "00:03")};
    start(three);
    // A folder in the playlist file's place: no save can succeed.
    std::filesystem::remove(playlist_.toStdString());
    std::filesystem::create_directory(playlist_.toStdString());

    const std::vector<std::pair<const char*, QPushButton* TForm1::*>> commands = {
        {"remove", &TForm1::Button6},
        {"move up", &TForm1::Button8},
        {"move down", &TForm1::Button9}};
    for (const auto& [what, button] : commands) {
        SCOPED_TRACE(what);
        boxes_.shown.clear();
        form_->selectGridRow(2);
        // Through a real click: the error is reported at the handler's edge.
        QTest::mouseClick(form_.get()->*button, Qt::LeftButton);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].first, "error");
        EXPECT_TRUE(boxes_.shown[0].second.contains(playlist_));
        EXPECT_EQ(form_->FileList, three);
        EXPECT_EQ(grid_names(*form_), names_of(three));
    }

    // Once the playlist can be written again, a remove takes the entry shown.
    std::filesystem::remove(playlist_.toStdString());
    form_->selectGridRow(2);
    QTest::mouseClick(form_->Button6, Qt::LeftButton);
    EXPECT_EQ(saved(), (QStringList{three[0], three[2]}));
    EXPECT_EQ(grid_names(*form_), names_of(saved()));
}

} // namespace
