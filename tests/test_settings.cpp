// The settings the player comes back with: a table of settings files against
// the controls of the real window after start-up, each change written at
// once and found again by the next start, and where a window may be put back.
#include "lossless_text.h"
#include "main_window.h"
#include "settings_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using kelvari::app::ReachableOnScreens;
using kelvari::backstage::PlayerSettings;

namespace {

// Reachable here means that enough of the top strip shows to be grabbed, not that some pixel is
// visible. At y = -300 the lower 285 rows of this 585 high window would still lie on the screen,
// and at x = -700 its last 57 columns would, yet both count as unreachable.
TEST(Settings, WhereAWindowMayBePutBack) {
    // Two screens side by side, 3200 pixels across, the right one 56 rows shorter. A window at x =
    // 3080 keeps 120 columns on screen and passes; at x = 3180 it keeps 20 and fails.
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QSize window(757, 585);
    const struct {
        const char* what;
        QPoint at;
        bool reachable;
    } cases[] = {
        {"on the first screen", {100, 100}, true},
        {"on the second screen", {2000, 300}, true},
        {"across both", {1800, 50}, true},
        {"its title bar just on screen at the right", {1920 + 1280 - 120, 500}, true},
        {"only its last pixels on screen", {1920 + 1280 - 20, 500}, false},
        {"above every screen", {100, -300}, false},
        {"below every screen", {100, 1100}, false},
        {"where a third screen was", {3300, 0}, false},
        {"left of every screen", {-700, 100}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReachableOnScreens(c.at, window, two), c.reachable) << c.what;
    EXPECT_FALSE(ReachableOnScreens({0, 0}, window, {})) << "no screen at all";
}

// Where the player was: kept byte for byte, and read back only when it makes sense.
TEST(Settings, TheSessionKeepsTheEntrysBytesAndAPositionThatMakesSense) {
    kelvari::test::TempDir dir;
    // The object is given the playlist's path, but what it reads and writes is Settings.ini in the
    // same directory, which is why the cases below write that file themselves.
    const kelvari::backstage::SettingsFile file(QString::fromStdString(dir.file("User.kiv")));
    // A name that is not UTF-8 (its bytes kept as the playlist keeps them),
    // and one in Chinese with a space and a percent sign.
    const QString latin1 = kelvari::playlist::DecodeFileName("/music/caf\xe9 20%.mp3");
    // Both names go through the same file one after the other, so the second round also checks
    // that an entry already stored is replaced. The percent sign matters because entries are
    // stored as file URLs, where a bare % would read as the start of an escape.
    for (const QString& entry : {latin1, QStringLiteral("/音乐/第一首 歌.flac")}) {
        file.saveResume(true);
        // Saved after the resume choice and into the same file: the checks below need both, so one
        // save must leave the other's key alone. 83.25 is exact in binary, so any difference comes
        // from the way it is written or read.
        file.saveSession(entry, 83.25);
        const PlayerSettings kept = file.load();
        EXPECT_TRUE(kept.resume);
        EXPECT_EQ(kept.session_entry, entry);
        EXPECT_DOUBLE_EQ(kept.session_seconds, 83.25);
    }
    // The two keys fail differently. A position that is negative, not a number or absurdly large
    // costs only the position, and the entry stays, to start at 0. An entry that is not a local
    // file URL takes its position with it: Position=5 comes back as 0.
    const struct {
        const char* text;
        const char* entry;
        double seconds;
    } cases[] = {
        {"[Session]\nEntry=file:///a/b.mp3\nPosition=12.5\n", "/a/b.mp3", 12.5},
        {"[Session]\nEntry=file:///a/b.mp3\nPosition=-3\n", "/a/b.mp3", 0},
        {"[Session]\nEntry=file:///a/b.mp3\nPosition=soon\n", "/a/b.mp3", 0},
        {"[Session]\nEntry=file:///a/b.mp3\nPosition=1e300\n", "/a/b.mp3", 0},
        {"[Session]\nEntry=http://example.org/b.mp3\nPosition=5\n", "", 0},
        {"[Session]\nEntry=b.mp3\nPosition=5\n", "", 0},
        {"[Session]\nEntry=\nPosition=5\n", "", 0},
    };
    for (const auto& c : cases) {
        // The unnamed stream truncates the file and closes it at the end of this statement, so the
        // load on the next line sees the whole text and nothing of the case before.
        std::ofstream(dir.file("Settings.ini"), std::ios::binary) << c.text;
        const PlayerSettings kept = file.load();
        EXPECT_EQ(kept.session_entry, QString::fromUtf8(c.entry)) << c.text;
        EXPECT_EQ(kept.session_seconds, c.seconds) << c.text;
        // The resume choice saved as true above went with the overwritten file, so this also shows
        // that load() reads the disk each time and keeps nothing from earlier calls.
        EXPECT_FALSE(kept.resume) << c.text;
        EXPECT_FALSE(kept.start_paused) << c.text;
    }
}

TEST(Settings, TheDesktopSoundIsKeptAndOffUnlessSaidSo) {
    kelvari::test::TempDir dir;
    const kelvari::backstage::SettingsFile file(QString::fromStdString(dir.file("User.kiv")));
    // No settings file exists yet at this point; a missing file has to read as off.
    EXPECT_FALSE(file.load().desktop_sound);
    file.saveDesktopSound(true);
    EXPECT_TRUE(file.load().desktop_sound);
    // Only the word true, in any letter case, turns it on; 1 does not. The last case has the right
    // key under the wrong heading, so the section has to be matched too.
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"[Picture]\nDesktopSound=TRUE\nScene=ring\n", true},
        {"[Picture]\nDesktopSound=1\n", false},
        {"[Picture]\nDesktopSound=false\n", false},
        {"[Playback]\nDesktopSound=true\n", false}, // another section's
    };
    for (const auto& c : cases) {
        std::ofstream(dir.file("Settings.ini"), std::ios::binary) << c.text;
        EXPECT_EQ(file.load().desktop_sound, c.on) << c.text;
    }
}

TEST(Settings, TheEqualizerKeepsItsGainsAndAnythingElseLeavesItFlat) {
    kelvari::test::TempDir dir;
    const kelvari::backstage::SettingsFile file(QString::fromStdString(dir.file("User.kiv")));
    kelvari::audio::EqualizerSettings eq;
    eq.enabled = true;
    eq.preamp_db = -3.5f;
    // Ten gains reaching 12 dB both ways. They and the preamp are multiples of a half, exact in a
    // float, so the settings can be compared with plain equality after the trip through text.
    eq.bands_db = {12, -12, 6, 0, -6, 9, -3, 12, -9, 4.5f};
    file.saveEqualizer(eq, QStringLiteral("摇滚"));
    PlayerSettings kept = file.load();
    EXPECT_EQ(kept.equalizer, eq);
    EXPECT_EQ(kept.equalizer_preset, QStringLiteral("摇滚"));
    // Each key is judged by itself: a short band list leaves the equalizer on but flat. A bad list
    // is dropped whole, so the first band is 0 although the text begins with 1, and a preamp of 40
    // becomes 0 rather than the nearest allowed value.
    const struct {
        const char* text;
        bool enabled;
        float preamp, first;
    } cases[] = {
        {"[Equalizer]\nEnabled=true\nPreamp=2\nBands=1,2,3,4,5,6,7,8,9,10\n", true, 2, 1},
        {"[Equalizer]\nEnabled=TRUE\nBands=1,2,3\n", true, 0, 0},              // cut short
        {"[Equalizer]\nEnabled=maybe\nPreamp=40\n", false, 0, 0},              // out of range
        {"[Equalizer]\nBands=1,2,3,4,5,6,7,8,9,x\nPreamp=nan\n", false, 0, 0}, // not numbers
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::ofstream(dir.file("Settings.ini"), std::ios::binary) << c.text;
        kept = file.load();
        EXPECT_EQ(kept.equalizer.enabled, c.enabled) << c.text;
        EXPECT_EQ(kept.equalizer.preamp_db, c.preamp) << c.text;
        EXPECT_EQ(kept.equalizer.bands_db[0], c.first) << c.text;
    }
}

// Runs the real window over a settings file the test controls. The window takes its settings as it
// is made, so a file has to be written before make_window() or open_window().
class RememberedSettings : public kelvari::test::WindowTest {
protected:
    void write_settings(const char* text) {
        std::ofstream(dir_.file("Settings.ini"), std::ios::binary) << text;
    }
    // A file that is missing gives an empty string, since a stream that failed to open yields no
    // characters; the check that a start writes nothing relies on this.
    std::string settings_text() const {
        std::ifstream f(dir_.file("Settings.ini"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Which picture's radio button is checked, from the left.
    int checked_scene() const {
        // The order is that of the window, not of the numbers: RadioButton6 stands fourth. So
        // Scene=Space, expected as 3, is RadioButton6, and Scene=random, expected as 5, is
        // RadioButton5.
        const auto buttons = std::array<QRadioButton*, 6>{form_->RadioButton1, form_->RadioButton2,
                                                          form_->RadioButton3, form_->RadioButton6,
                                                          form_->RadioButton4, form_->RadioButton5};
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return int(i);
        // No case expects -1, so a window with no picture chosen fails the comparison.
        return -1;
    }
};

TEST_F(RememberedSettings, WhatEachFileGivesTheWindow) {
    // Asked for at run time, so that the place used below lies on whatever screen the tests run
    // on.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::string on_screen = "[Window]\nLeft=" + std::to_string(screen.left() + 40) +
                                  "\nTop=" + std::to_string(screen.top() + 30) + "\n";
    const struct {
        const char* what;
        std::optional<std::string> text; // none: no file
        int scene;
        bool repeat_all, repeat_one, shuffle;
        std::optional<QPoint> at; // none: wherever the desktop puts it
    } cases[] = {
        {"no file: as the window starts without one", std::nullopt, 0, false, false, false, {}},
        {"the random picture and every mode",
         "[Picture]\nScene=random\n[Playback]\nRepeatAll=true\nRepeatOne=true\nShuffle=true\n",
         5,
         true,
         true,
         true,
         {}},
        {"the music space, shuffle only, any letter case",
         "[Picture]\nScene=Space\n[Playback]\nShuffle=TRUE\n",
         3,
         false,
         false,
         true,
         {}},
        {"a place on the screen", on_screen, 0, false, false, false,
         QPoint(screen.left() + 40, screen.top() + 30)},
        {"values out of range",
         "[Picture]\nScene=fireworks\n[Playback]\nRepeatAll=2\nShuffle=yes please\n",
         0,
         false,
         false,
         false,
         {}},
        {"a place off every screen",
         "[Window]\nLeft=-5000\nTop=-5000\n",
         0,
         false,
         false,
         false,
         {}},
        {"a place far beyond any desktop",
         "[Window]\nLeft=99999999999\nTop=1\n",
         0,
         false,
         false,
         false,
         {}},
        {"damaged",
         "\x01\x02[Pict\xff\xfe\nScene\n=\n[[[RepeatAll=true",
         0,
         false,
         false,
         false,
         {}},
    };
    // Where a window goes that was never placed.
    make_window({});
    // Taken with no settings file present, as the yardstick for each case whose place is missing
    // or refused.
    const QPoint desktop_place = form_->pos();
    form_.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come after the previous window is gone, because a window that ends can still
        // write its place. On the first turn there may be nothing to remove, which does no harm.
        std::remove(dir_.file("Settings.ini").c_str());
        if (c.text) write_settings(c.text->c_str());
        make_window({});
        EXPECT_EQ(checked_scene(), c.scene);
        EXPECT_EQ(form_->CheckBox3->isChecked(), c.repeat_all);
        EXPECT_EQ(form_->CheckBox1->isChecked(), c.repeat_one);
        EXPECT_EQ(form_->CheckBox2->isChecked(), c.shuffle);
        EXPECT_EQ(form_->pos(), c.at.value_or(desktop_place));
        // Looked at while the window is still open, before ending it can add anything to the file.
        if (!c.text) {
            EXPECT_EQ(settings_text(), "") << "nothing written at a start";
        }
        form_.reset();
    }
}

// Written the moment they change (a player that is killed keeps them), and
// there again at the next start.
// The equalizer is set from the file as the window is made, before any
// track plays.
TEST_F(RememberedSettings, TheEqualizerIsSetBeforeTheFirstTrack) {
    write_settings("[Equalizer]\nEnabled=true\nPreamp=-2\nBands=\"6,0,0,0,0,0,0,0,0,-6\"\n");
    make_window({});
    // Copied out first, so that the engine can be put back to flat before anything is checked; its
    // equalizer outlives the window and would carry over into later tests.
    const kelvari::audio::EqualizerSettings set = KELVARI_GetEqualizer();
    KELVARI_SetEqualizer({}); // the engine keeps it for the next window
    EXPECT_TRUE(set.enabled);
    EXPECT_EQ(set.preamp_db, -2.0f);
    EXPECT_EQ(set.bands_db[0], 6.0f);
    EXPECT_EQ(set.bands_db[9], -6.0f);
}

TEST_F(RememberedSettings, AChangeIsWrittenAtOnceAndFoundByTheNextStart) {
    make_window({});
    form_->show();
    // The clicks below go to the widgets by position, so the window has to be up on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QTest::mouseClick(form_->RadioButton3, Qt::LeftButton);
    QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(form_->CheckBox2, Qt::LeftButton);
    // Read with the window still open: text found here was written by the clicks themselves, not
    // on the way out. RepeatAll was never clicked, yet it is expected in the file as false.
    std::string text = settings_text();
    EXPECT_NE(text.find("Scene=universe"), std::string::npos) << text;
    EXPECT_NE(text.find("RepeatOne=true"), std::string::npos) << text;
    EXPECT_NE(text.find("Shuffle=true"), std::string::npos) << text;
    EXPECT_NE(text.find("RepeatAll=false"), std::string::npos) << text;

    // Moved by the person: written once it stands still, or when the player ends.
    const QRect screen = form_->screen()->geometry();
    const QPoint moved(screen.left() + 60, screen.top() + 45);
    form_->move(moved);
    // A desktop may carry out a move later than it was asked for, so the new place is awaited
    // before the window is ended.
    EXPECT_TRUE(kelvari::test::wait_for([&] { return form_->pos() == moved; }));
    // Ending the player writes a move still waiting to be saved, so the test need not sit out the
    // delay. The file is read again afterwards, as the earlier text predates the move.
    form_.reset();
    text = settings_text();
    EXPECT_NE(text.find("Left=" + std::to_string(moved.x())), std::string::npos) << text;

    open_window();
    // Index 2 is RadioButton3, the one clicked above and stored as universe.
    EXPECT_EQ(checked_scene(), 2);
    EXPECT_TRUE(form_->CheckBox1->isChecked());
    EXPECT_TRUE(form_->CheckBox2->isChecked());
    EXPECT_FALSE(form_->CheckBox3->isChecked());
    EXPECT_EQ(form_->pos(), moved);
}

} // namespace
