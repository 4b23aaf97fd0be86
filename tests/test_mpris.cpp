// The player on a session bus of the test's own, against the real window and
// engine (SDL's dummy output): the desktop's commands change what plays and
// what the window shows, the window's own changes are announced, and a
// second start of the real program hands its files over and ends.
#include "desktop_identity.h"
#include "lossless_text.h"
#include "main_window.h"
#include "mpris.h"
#include "private_bus.h"
#include "single_instance.h"
#include "test_support.h"
#include "window_player.h"
#include "window_test_support.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using kelvari::desktop::kMprisName;
using kelvari::desktop::kMprisPath;
using kelvari::desktop::MprisService;
using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString uri(const std::string& path) {
    return QString::fromLatin1(kelvari::playlist::FileUri(q(path)));
}

// What the player announced, as a desktop applet hears it.
class Listener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes; // PropertiesChanged of the Player interface
    QList<qlonglong> seeks;
    // The last announced value of `name`, or an invalid variant.
    QVariant last(const QString& name) const {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->contains(name)) return it->value(name);
        return {};
    }
public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        if (interface == kPlayer) changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }
};

class Desktop : public kelvari::test::WindowTest {
protected:
    // Starts the window on a playlist file holding `lines`, with `files`
    // handed to it as from its command line.
    void start(const QStringList& lines, const QStringList& files = {}) {
        ASSERT_TRUE(bus_.ok());
        make_window(lines);
        player_bus_ = bus_.connect("player");
        player_ = std::make_unique<kelvari::app::WindowPlayer>(*form_);
        mpris_ = std::make_unique<MprisService>(*player_, player_bus_);
        ASSERT_TRUE(mpris_->serving());
        client_ = bus_.connect("client");
        ASSERT_TRUE(client_.connect(kMprisName, kMprisPath, kProperties, "PropertiesChanged",
                                    &listener_,
                                    SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(client_.connect(kMprisName, kMprisPath, kPlayer, "Seeked", &listener_,
                                    SLOT(seeked(qlonglong))));
        form_->OpenFiles(files);
        form_->show();
        ASSERT_TRUE(wait_for([&] { return form_->song != 0 || !boxes_.shown.empty(); }));
    }
    QDBusMessage call(const QString& method, const QVariantList& args = {},
                      const QString& interface = kPlayer) {
        QDBusMessage m = QDBusMessage::createMethodCall(kMprisName, kMprisPath, interface, method);
        m.setArguments(args);
        return kelvari::test::CallAndWait(client_, m);
    }
    QVariant get(const QString& property) {
        const QDBusMessage reply = call("Get", {kPlayer, property}, kProperties);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(get("Metadata")); }
    void set(const QString& property, const QVariant& value) {
        call("Set", {kPlayer, property, QVariant::fromValue(QDBusVariant(value))}, kProperties);
    }
    double seconds() const {
        return BASS_ChannelBytes2Seconds(form_->song, BASS_ChannelGetPosition(form_->song, 0));
    }
    bool play_shown() const { return form_->KivButton1->isVisibleTo(form_.get()); }

    kelvari::test::PrivateBus bus_;
    QDBusConnection player_bus_{QString()};
    QDBusConnection client_{QString()};
    std::unique_ptr<kelvari::app::WindowPlayer> player_;
    std::unique_ptr<MprisService> mpris_;
    Listener listener_;
};

TEST_F(Desktop, CommandsGoThroughTheWindowsHandlers) {
    start({entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.wav"), "00:03")});
    ASSERT_EQ(get("PlaybackStatus"), "Playing");

    call("PlayPause");
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PAUSED);
    EXPECT_TRUE(play_shown());
    EXPECT_EQ(get("PlaybackStatus"), "Paused");
    call("PlayPause");
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
    EXPECT_FALSE(play_shown());

    EXPECT_EQ(get("CanGoNext"), true);
    call("Next");
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(form_->currentGridRow(), 2);
    QVariantMap m = metadata();
    EXPECT_EQ(m.value("xesam:url"), uri(fixture("tone.wav")));
    EXPECT_EQ(m.value("xesam:title"), "tone");
    EXPECT_EQ(m.value("mpris:length").toLongLong(), 3'000'000);
    EXPECT_EQ(get("CanGoNext"), false);
    call("Previous");
    EXPECT_EQ(form_->Sone_index, 0);
    m = metadata();
    EXPECT_EQ(m.value("xesam:url"), uri(fixture("tone10.wav")));
    const auto track = m.value("mpris:trackid").value<QDBusObjectPath>();

    // Seeking: by an offset, to a place in the track, and not for another track.
    call("Seek", {qlonglong(4'000'000)});
    EXPECT_NEAR(seconds(), 4.0, 0.3);
    ASSERT_TRUE(wait_for([&] { return !listener_.seeks.isEmpty(); }));
    EXPECT_NEAR(double(listener_.seeks.last()) / 1e6, 4.0, 0.3);
    EXPECT_NEAR(get("Position").toLongLong() / 1e6, 4.0, 0.3);
    call("SetPosition", {QVariant::fromValue(track), qlonglong(7'500'000)});
    EXPECT_NEAR(seconds(), 7.5, 0.3);
    call("SetPosition",
         {QVariant::fromValue(QDBusObjectPath("/some/other/track")), qlonglong(1'000'000)});
    call("SetPosition", {QVariant::fromValue(track), qlonglong(11'000'000)}); // past the end
    EXPECT_NEAR(seconds(), 7.5, 0.3);
    // Ten seconds on from 7.5 s is past the end: the next track.
    call("Seek", {qlonglong(10'000'000)});
    EXPECT_EQ(form_->Sone_index, 1);

    // Stop: paused at the start, and Play begins the track again.
    QTest::qWait(300);
    call("Stop");
    EXPECT_EQ(get("PlaybackStatus"), "Stopped");
    EXPECT_TRUE(play_shown());
    EXPECT_LT(seconds(), 0.05);
    call("Play");
    EXPECT_EQ(get("PlaybackStatus"), "Playing");
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_TRUE(boxes_.shown.empty());

    // The root interface: Quit closes the window.
    call("Quit", {}, "org.mpris.MediaPlayer2");
    EXPECT_TRUE(wait_for([&] { return !form_->isVisible(); }));
}

TEST_F(Desktop, OpenUriAddsAndPlaysAFileOrAnswersWithAnError) {
    start({entry(fixture("tone10.wav"), "00:10")});
    const QStringList before = form_->FileList;
    for (const QString& bad :
         {QStringLiteral("http://example.org/a.mp3"), uri(fixture("empty.mp3")),
          uri(fixture("bad_codec.wav")), uri(dir_.file("missing.ogg")),
          QStringLiteral("file://otherhost/music/a.mp3")}) {
        SCOPED_TRACE(bad.toStdString());
        const QDBusMessage reply = call("OpenUri", {bad});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(form_->FileList, before);
        EXPECT_EQ(form_->sone_namepath, q(fixture("tone10.wav")));
    }

    const QDBusMessage reply = call("OpenUri", {uri(fixture("tone.ogg"))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    const QStringList expected = {entry(fixture("tone10.wav"), "00:10"),
                                  entry(fixture("tone.ogg"), "00:03")};
    EXPECT_EQ(form_->FileList, expected);
    kelvari::playlist::TextEncoding e;
    EXPECT_EQ(kelvari::playlist::ReadPlaylistFile(playlist_, e), expected);
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(form_->currentGridRow(), 2);
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(metadata().value("xesam:url"), uri(fixture("tone.ogg")));
    EXPECT_TRUE(boxes_.shown.empty()); // the caller got the answer; no message boxes
}

TEST_F(Desktop, OpenUriAnswersAnAddThatFailedWhileItsMessageIsStillOnScreen) {
    start({entry(fixture("tone10.wav"), "00:10")});
    // The playlist file cannot be written any more: a folder stands in its place.
    std::filesystem::remove(playlist_.toStdString());
    std::filesystem::create_directory(playlist_.toStdString());
    QDBusMessage m = QDBusMessage::createMethodCall(kMprisName, kMprisPath, kPlayer, "OpenUri");
    m.setArguments({uri(fixture("tone.ogg"))});
    QDBusPendingCall pending = client_.asyncCall(m, 10000);
    bool answered_while_shown = false;
    boxes_.while_error_shown = [&] {
        answered_while_shown = wait_for([&] { return pending.isFinished(); }, 8000);
    };
    ASSERT_TRUE(wait_for([&] { return pending.isFinished(); }, 15000));
    EXPECT_TRUE(answered_while_shown);
    EXPECT_EQ(pending.reply().type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(pending.reply().errorName(), "org.freedesktop.DBus.Error.Failed");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].first, "error");
    EXPECT_EQ(form_->FileList, QStringList{entry(fixture("tone10.wav"), "00:10")});
}

// A Metadata value as text: a string, or the strings of a list joined by "|".
QString text(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>()).join('|');
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join('|');
    return value.toString();
}

TEST_F(Desktop, EachTracksTagsReachTheDesktop) {
    const struct {
        const char* file;
        const char *title, *artist, *album, *album_artist, *genre;
        int track;
        bool cover;
        const char* tooltip; // the grid's, for the row
    } cases[] = {
        {"tagged_id3v2.mp3", "Song Title", "Some Artist", "An Album", "Album People", "Jazz", 3,
         true, "Some Artist — Song Title (An Album)"},
        {"tagged.m4a", "Song Title", "Some Artist", "An Album", "Album People", "Jazz", 3, true,
         "Some Artist — Song Title (An Album)"},
        {"tagged_vorbis.ogg", "歌名", "歌手", "专辑", "", "", 7, false, "歌手 — 歌名 (专辑)"},
        {"tagged_id3v1_gb.mp3", "月亮代表我的心", "邓丽君", "精选", "", "", 5, false,
         "邓丽君 — 月亮代表我的心 (精选)"},
        {"tagged_vorbis_gbk.ogg", "甜蜜蜜", "", "", "", "", 0, false, "甜蜜蜜"},
        {"tagged_id3v1_gbk.mp3", "張學友", "劉德華", "鄧麗君", "", "", 5, false,
         "劉德華 — 張學友 (鄧麗君)"},
        {"tagged_id3v1_latin1.mp3", "Caf\u00e9", "Mot\u00f6rhead", "Ace", "", "", 5, false,
         "Mot\u00f6rhead — Caf\u00e9 (Ace)"},
        // No tags: the file's name for the title, no tooltip.
        {"untagged.mp3", "untagged", "", "", "", "", 0, false, ""},
    };
    QStringList lines;
    for (const auto& c : cases)
        lines << entry(fixture(c.file), "00:01");
    start(lines);
    form_->KivButton2Click(); // each is opened by the test, one after the other
    QString cover;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        listener_.changes.clear();
        form_->selectGridRow(i + 1);
        form_->FileGridDblClick();
        // Announced once read, with the track's own address.
        ASSERT_TRUE(wait_for([&] {
            const QVariantMap m = qdbus_cast<QVariantMap>(listener_.last("Metadata"));
            return m.value("xesam:url") == uri(fixture(c.file)) &&
                   text(m.value("xesam:title")) == QString::fromUtf8(c.title);
        }));
        const QVariantMap m = metadata();
        EXPECT_EQ(text(m.value("xesam:title")), QString::fromUtf8(c.title));
        EXPECT_EQ(text(m.value("xesam:artist")), QString::fromUtf8(c.artist));
        EXPECT_EQ(text(m.value("xesam:album")), QString::fromUtf8(c.album));
        EXPECT_EQ(text(m.value("xesam:albumArtist")), QString::fromUtf8(c.album_artist));
        EXPECT_EQ(text(m.value("xesam:genre")), QString::fromUtf8(c.genre));
        EXPECT_EQ(m.value("xesam:trackNumber").toInt(), c.track);
        EXPECT_EQ(m.contains("mpris:artUrl"), c.cover);
        if (c.cover) {
            // The same picture in both files: one file, written once.
            const QString art = text(m.value("mpris:artUrl"));
            EXPECT_TRUE(art.startsWith("file://" + q(dir_.file("covers/")))) << art.toStdString();
            if (!cover.isEmpty()) {
                EXPECT_EQ(art, cover);
            }
            cover = art;
        }
        // The grid's tooltip of the row, once its tags are known.
        EXPECT_EQ(form_->rowToolTip(i), QString::fromUtf8(c.tooltip));
    }
    QFile picture(QUrl(cover).toLocalFile());
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("\x89PNG"));
    EXPECT_EQ(QDir(q(dir_.file("covers"))).entryList(QDir::Files).size(), 1);
}

// The tracks of an album in one file, each announced as it starts to be
// heard: the sheet's title, performer, album and number, its own length.
TEST_F(Desktop, EachTrackOfAnAlbumInOneFileIsAnnouncedAtItsBoundary) {
    const std::string album = dir_.file("album.wav");
    kelvari::test::write_wav(album, 44100 * 3, [](std::int64_t f, int) {
        return std::int16_t(8000 * std::sin(f * 0.06));
    });
    const QString path = q(album);
    // Tracks of 1 s (75 CD frames) each.
    start({kelvari::playlist::MakeTrackLine("One", "00:01", path, {1, 0, 75, "Singer", "Album"}),
           kelvari::playlist::MakeTrackLine("Two", "00:01", path, {2, 75, 150, "Singer", "Album"}),
           kelvari::playlist::MakeTrackLine("音轨 03", "00:01", path,
                                            {3, 150, -1, "Singer", "Album"})});
    QStringList titles;
    ASSERT_TRUE(wait_for(
        [&] {
            for (const QVariantMap& change : std::as_const(listener_.changes)) {
                if (!change.contains("Metadata")) continue;
                const QVariantMap m = qdbus_cast<QVariantMap>(change.value("Metadata"));
                const QString title = text(m.value("xesam:title"));
                if (title.isEmpty() || (!titles.isEmpty() && titles.last() == title)) continue;
                titles << title;
                const int number = int(titles.size());
                EXPECT_EQ(m.value("xesam:trackNumber").toInt(), number) << title.toStdString();
                EXPECT_EQ(text(m.value("xesam:artist")), "Singer");
                EXPECT_EQ(text(m.value("xesam:album")), "Album");
                EXPECT_EQ(m.value("mpris:length").toLongLong(), 1000000) << title.toStdString();
            }
            listener_.changes.clear();
            return titles.size() >= 3;
        },
        20000));
    EXPECT_EQ(titles, (QStringList{"One", "Two", "音轨 03"}));
}

TEST_F(Desktop, TheTagsOfAFileWhoseNameIsNotUtf8AreRead) {
    // "歌.ogg" with its name in GBK bytes, as the playlist keeps such a name.
    const QString path =
        kelvari::playlist::DecodeFileName(QByteArray::fromStdString(fixture("\xb8\xe8.ogg")));
    start({kelvari::playlist::MakePlaylistLine(kelvari::playlist::FileNameOf(path),
                                               QStringLiteral("00:01"), path)});
    ASSERT_NE(form_->song, 0u);
    ASSERT_TRUE(wait_for([&] { return text(metadata().value("xesam:title")) == "歌名"; }));
    EXPECT_EQ(text(metadata().value("xesam:artist")), QStringLiteral("歌手"));
    EXPECT_EQ(form_->rowToolTip(0), QStringLiteral("歌手 — 歌名 (专辑)"));
}

TEST_F(Desktop, TheWindowsOwnChangesAreAnnounced) {
    start({entry(fixture("short.wav"), "00:00"), entry(fixture("tone10.wav"), "00:10")});
    // The end of a track: the next one's metadata.
    ASSERT_TRUE(wait_for([&] {
        return qdbus_cast<QVariantMap>(listener_.last("Metadata")).value("xesam:url") ==
               uri(fixture("tone10.wav"));
    }));
    ASSERT_TRUE(wait_for([&] { return form_->ProgressBar1->maximum() == 10; }));
    // A click on the pause button.
    listener_.changes.clear();
    QTest::mouseClick(form_->KivButton2, Qt::LeftButton, {}, QPoint(16, 16));
    ASSERT_TRUE(wait_for([&] { return listener_.last("PlaybackStatus").isValid(); }));
    EXPECT_EQ(listener_.last("PlaybackStatus"), "Paused");
    // A seek on the bar.
    const QPoint middle(form_->ProgressBar1->width() / 2, 5);
    QTest::mousePress(form_->ProgressBar1, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(form_->ProgressBar1, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(wait_for([&] { return !listener_.seeks.isEmpty(); }));
    EXPECT_NEAR(double(listener_.seeks.last()) / 1e6, 5.0, 0.6);
    // The check boxes.
    QTest::mouseClick(form_->CheckBox2, Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_TRUE(wait_for([&] { return listener_.last("Shuffle").isValid(); }));
    EXPECT_EQ(listener_.last("Shuffle"), true);
}

TEST_F(Desktop, LoopStatusAndShuffleFollowTheCheckBoxesBothWays) {
    start({entry(fixture("tone10.wav"), "00:10")});
    struct Case {
        const char* set;
        bool repeat_one, repeat_all;
    };
    for (const Case& c :
         {Case{"Track", true, false}, Case{"Playlist", false, true}, Case{"None", false, false},
          Case{"Playlist", false, true}, Case{"Sometimes", false, true}}) {
        SCOPED_TRACE(c.set);
        set("LoopStatus", QString::fromLatin1(c.set));
        EXPECT_EQ(form_->CheckBox1->isChecked(), c.repeat_one);
        EXPECT_EQ(form_->CheckBox3->isChecked(), c.repeat_all);
    }
    EXPECT_EQ(get("LoopStatus"), "Playlist");
    form_->CheckBox1->click(); // repeat one wins when a track ends
    EXPECT_EQ(get("LoopStatus"), "Track");
    form_->CheckBox1->click();
    form_->CheckBox3->click();
    EXPECT_EQ(get("LoopStatus"), "None");

    set("Shuffle", true);
    EXPECT_TRUE(form_->CheckBox2->isChecked());
    form_->CheckBox2->click();
    EXPECT_EQ(get("Shuffle"), false);
    ASSERT_TRUE(wait_for([&] { return listener_.last("Shuffle") == false; }));
}

TEST_F(Desktop, VolumeFollowsTheWindowBothWays) {
    start({entry(fixture("tone10.wav"), "00:10")});
    EXPECT_EQ(get("Volume"), 1.0);
    EXPECT_EQ(get("CanControl"), true);
    const struct {
        double set;
        int percent;
    } cases[] = {{0.35, 35}, {1.7, 100}, {-1.0, 0}, {0.5, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        set("Volume", c.set);
        EXPECT_EQ(form_->volume(), c.percent);
        EXPECT_FLOAT_EQ(BASS_GetVolume(), float(std::pow(c.percent / 100.0, 3)));
        EXPECT_DOUBLE_EQ(get("Volume").toDouble(), c.percent / 100.0);
    }
    // A change made in the window is announced.
    listener_.changes.clear();
    QTest::keyClick(form_.get(), Qt::Key_Minus);
    ASSERT_TRUE(wait_for([&] { return listener_.last("Volume").isValid(); }));
    EXPECT_DOUBLE_EQ(listener_.last("Volume").toDouble(), 0.45);
}

TEST_F(Desktop, FilesFromTheCommandLineAreAddedAndTheFirstPlays) {
    kelvari::test::TempDir music;
    std::filesystem::create_directories(music.file("album/cd 2"));
    for (const char* name : {"album/10.wav", "album/cd 2/1.ogg", "album/2.mp3"})
        std::filesystem::copy_file(
            fixture(std::string("tone") + std::filesystem::path(name).extension().string()),
            music.file(name));
    std::filesystem::copy_file(fixture("empty.mp3"), music.file("album/broken.mp3"));
    std::ofstream(music.file("album/cover.jpg")) << "not audio";

    // The playlist already holds the first file named, so that one plays
    // from its place; the folder's audio files follow in name order.
    start({entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.wav"), "00:03")},
          {q(fixture("tone.wav")), q(music.file("album")), q(dir_.file("missing.mp3"))});
    EXPECT_EQ(form_->FileList, (QStringList{entry(fixture("tone10.wav"), "00:10"),
                                            entry(fixture("tone.wav"), "00:03"),
                                            entry(music.file("album/2.mp3"), "00:03"),
                                            entry(music.file("album/10.wav"), "00:03"),
                                            entry(music.file("album/cd 2/1.ogg"), "00:03")}));
    kelvari::playlist::TextEncoding e;
    EXPECT_EQ(kelvari::playlist::ReadPlaylistFile(playlist_, e), form_->FileList);
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(form_->currentGridRow(), 2);
    EXPECT_EQ(form_->sone_namepath, q(fixture("tone.wav")));
    EXPECT_EQ(form_->tracks_opened, 1); // the playlist's own first entry never started
    EXPECT_EQ(boxes_.shown, (std::vector<std::pair<QString, QString>>{
                                {"plain", "2个文件打开失败，可能是不支持的歌曲格式！"},
                                {"plain", "1个文件已存在于播放列表中，不能重复导入！"}}));
}

TEST_F(Desktop, FilesHandedOverDuringAnAddWaitForIt) {
    start({entry(fixture("tone10.wav"), "00:10")});
    // Files of zeros that take the engine its whole bound (about 200 ms) each.
    QStringList slow_add;
    for (int i = 0; i < 3; ++i) {
        const auto slow = dir_.file("slow" + std::to_string(i) + ".mp3");
        std::ofstream(slow).close();
        std::filesystem::resize_file(slow, std::uintmax_t(1) << 31);
        slow_add << q(slow);
    }
    slow_add << q(fixture("tone.wav"));
    bool held = false;
    QTimer::singleShot(100, form_.get(), [&] {
        held = !form_->OpenFiles({q(fixture("tone.ogg"))}, false).has_value();
    });
    const auto first = form_->OpenFiles(slow_add, false);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(held);
    EXPECT_EQ(first->failures, 3);
    EXPECT_EQ(form_->sone_namepath, q(fixture("tone.wav")));
    // Then the file handed over meanwhile joins the list after it, and plays.
    ASSERT_TRUE(wait_for([&] { return form_->sone_namepath == q(fixture("tone.ogg")); }));
    EXPECT_EQ(form_->FileList, (QStringList{entry(fixture("tone10.wav"), "00:10"),
                                            entry(fixture("tone.wav"), "00:03"),
                                            entry(fixture("tone.ogg"), "00:03")}));
}

TEST_F(Desktop, ASecondStartHandsItsFilesOverAndEnds) {
    start({entry(fixture("tone10.wav"), "00:10")});
    kelvari::desktop::ApplicationService instance;
    ASSERT_EQ(kelvari::desktop::ClaimInstance(player_bus_, instance),
              kelvari::desktop::Instance::First);
    kelvari::app::AttachWindow(instance, *form_);

    const auto second_start = [&](const QStringList& args) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(QString::fromLatin1(KELVARI_FIXTURE_DIR));
        second.start(QString::fromLatin1(KELVARI_BINARY), args);
        EXPECT_TRUE(wait_for([&] { return second.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    };
    // A file named relative to where the second start was made.
    second_start({"tone.ogg"});
    ASSERT_TRUE(wait_for([&] { return form_->sone_namepath == q(fixture("tone.ogg")); }));
    EXPECT_EQ(form_->FileList, (QStringList{entry(fixture("tone10.wav"), "00:10"),
                                            entry(fixture("tone.ogg"), "00:03")}));
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);

    // Without files, it only brings the window forward.
    form_->showMinimized();
    ASSERT_TRUE(form_->isMinimized());
    second_start({});
    EXPECT_TRUE(wait_for([&] { return !form_->isMinimized(); }));
    EXPECT_EQ(form_->FileList.size(), 2);
    EXPECT_TRUE(boxes_.shown.empty());
}

} // namespace

#include "test_mpris.moc"
