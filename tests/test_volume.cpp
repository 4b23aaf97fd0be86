// The volume and the ReplayGain mode on the real window: the keys and the
// wheel, the note over the picture, the picture's menu, and the settings
// file that keeps them between runs.
#include "main_window.h"
#include "settings_file.h"
#include "test_support.h"
#include "volume.h"
#include "window_test_support.h"

#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>

using kelvari::backstage::PlayerSettings;
using kelvari::backstage::SettingsFile;
using kelvari::test::wait_for;

namespace {

// The rows pin how odd starting points behave. A value between steps goes to the neighbouring
// multiple of five in the direction of the step, so 33 becomes 35 going up and 30 going down.
// Results stay within 0 to 100, and -20 counts as 0 first, so one step up gives 5.
TEST(VolumeCurve, StepsAndGains) {
    const struct {
        int percent, steps, stepped;
    } steps[] = {{100, 1, 100}, {100, -1, 95}, {0, -1, 0}, {50, 2, 60},
                 {33, 1, 35},   {33, -1, 30},  {3, -1, 0}, {-20, 1, 5}};
    for (const auto& c : steps)
        EXPECT_EQ(kelvari::playback::SteppedVolume(c.percent, c.steps), c.stepped)
            << c.percent << " " << c.steps;
    EXPECT_FLOAT_EQ(kelvari::playback::VolumeGain(100), 1.0f);
    // Half volume gives 0.5 cubed, 0.125. This is the point that tells the cubic curve from a
    // linear one, since both agree at 0 and 100.
    EXPECT_FLOAT_EQ(kelvari::playback::VolumeGain(50), 0.125f);
    EXPECT_FLOAT_EQ(kelvari::playback::VolumeGain(0), 0.0f);
}

// A bad value falls back to the default instead of being clamped: -5 loads as 100, not 0. The word
// for the ReplayGain mode is matched without regard to case, as "album" and "Track" show.
TEST(SettingsFile, WhatEachFileGives) {
    const struct {
        const char* name;
        const char* text; // nullptr: no file
        int volume;
        DWORD replay_gain;
    } cases[] = {
        {"none", nullptr, 100, KELVARI_REPLAYGAIN_OFF},
        {"both", "[Playback]\nVolume=35\nReplayGain=album\n", 35, KELVARI_REPLAYGAIN_ALBUM},
        {"track", "[Playback]\nReplayGain=Track\n", 100, KELVARI_REPLAYGAIN_TRACK},
        {"too loud", "[Playback]\nVolume=150\nReplayGain=loud\n", 100, KELVARI_REPLAYGAIN_OFF},
        {"below zero", "[Playback]\nVolume=-5\n", 100, KELVARI_REPLAYGAIN_OFF},
        {"not a number", "[Playback]\nVolume=abc\n", 100, KELVARI_REPLAYGAIN_OFF},
        {"damaged", "\x01\x02[Play\xff\xfe\nVolume\n=\n[[[", 100, KELVARI_REPLAYGAIN_OFF},
        {"other keys", "[General]\nVolume=20\n", 100, KELVARI_REPLAYGAIN_OFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's file from being found by the next.
        kelvari::test::TempDir dir;
        const SettingsFile file(QString::fromStdString(dir.file("User.kiv")));
        // The settings file is named from the playlist's path: same folder, fixed name.
        EXPECT_EQ(file.path().toStdString(), dir.file("Settings.ini"));
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before load() reads it. Binary mode keeps the damaged bytes as given.
        if (c.text) std::ofstream(dir.file("Settings.ini"), std::ios::binary) << c.text;
        const PlayerSettings loaded = file.load();
        EXPECT_EQ(loaded.volume, c.volume);
        EXPECT_EQ(loaded.replay_gain, c.replay_gain);
    }
}

class Volume : public kelvari::test::WindowTest {
protected:
    // The playlist is empty, so nothing plays and the picture stays black, which the note's test
    // counts on. The window must be active for key presses to reach it as they would a user's.
    void SetUp() override {
        make_window({});
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    // Sends a wheel turn at the middle of the target. Qt counts 120 units to a notch, negative
    // being down. The event is handled before this returns, so callers can check the result at
    // once.
    void wheel(QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
    // A missing file reads as an empty string, so a search in it fails instead of throwing.
    std::string settings_text() const {
        std::ifstream f(dir_.file("Settings.ini"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// The cases share one window and run in order, each percent being the running volume after the one
// before. Adding, removing or moving a case changes the numbers that follow it.
TEST_F(Volume, KeysAndTheWheelStepItOnTheCurve) {
    const struct {
        const char* what;
        std::function<void()> act;
        int percent;
    } cases[] = {
        {"minus in the grid",
         [&] {
             form_->FileGrid->setFocus();
             QTest::keyClick(form_->FileGrid, Qt::Key_Minus);
         },
         95},
        {"keypad minus", [&] { QTest::keyClick(form_.get(), Qt::Key_Minus, Qt::KeypadModifier); },
         90},
        {"plus", [&] { QTest::keyClick(form_.get(), Qt::Key_Plus); }, 95},
        {"equals, plus unshifted", [&] { QTest::keyClick(form_.get(), Qt::Key_Equal); }, 100},
        {"plus at the top", [&] { QTest::keyClick(form_.get(), Qt::Key_Plus); }, 100},
        {"wheel down over the picture, two notches", [&] { wheel(form_->PaintBox2, -240); }, 90},
        {"wheel up over next", [&] { wheel(form_->KivButton4, 120); }, 95},
        {"wheel down over previous", [&] { wheel(form_->KivButton3, -120); }, 90},
        {"a touchpad's small turns",
         [&] {
             // Three turns of -40 add up to -120, one notch, taking 90 to 85. Dropping the small
             // turns would leave 90, and a step for each would end at 75.
             for (int i = 0; i < 3; ++i)
                 wheel(form_->PaintBox2, -40);
         },
         85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(form_->volume(), c.percent);
        // The window holds a percentage while BASS holds the gain on the curve, so both are
        // checked.
        EXPECT_FLOAT_EQ(BASS_GetVolume(), kelvari::playback::VolumeGain(c.percent));
        EXPECT_EQ(form_->PaintBox2->note(), QStringLiteral("音量 %1%").arg(c.percent));
    }
    // The grid's own wheel still scrolls it: only the picture and the buttons take it.
    wheel(form_->FileGrid->viewport(), -120);
    EXPECT_EQ(form_->volume(), 85);
}

// The note is painted over the picture for a moment, and leaves nothing
// behind: neither on screen nor in the frame buffer the fade works on.
TEST_F(Volume, TheNoteShowsOverThePictureAndLeavesNoTrace) {
    const auto lit = [](const QImage& shown) {
        int lit = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                lit += qGray(shown.pixel(x, y)) > 128;
        return lit;
    };
    // grab() paints the widget afresh, note included, while in_frame reads the buffer beneath it.
    // Comparing the two shows where the note was drawn.
    const auto on_screen = [&] { return lit(form_->PaintBox2->grab().toImage()); };
    const auto in_frame = [&] { return lit(std::as_const(*form_->vis).bmp.image()); };
    ASSERT_EQ(on_screen(), 0); // nothing plays: the panel is black
    form_->stepVolume(-1);
    EXPECT_GT(on_screen(), 20);
    EXPECT_EQ(in_frame(), 0);
    // Waiting runs the event loop, which lets the note expire by itself.
    ASSERT_TRUE(wait_for([&] { return form_->PaintBox2->note().isEmpty(); }, 5000));
    EXPECT_EQ(on_screen(), 0);
    EXPECT_EQ(in_frame(), 0);
}

TEST_F(Volume, ThePicturesMenuSetsVolumeAndReplayGain) {
    QMenu* menu = open_picture_menu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(wait_for([&] { return menu->isVisible(); }));
    // The search goes through the menu's descendants, so the slider is found though it is not a
    // direct menu entry.
    auto* slider = menu->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 100);
    slider->setValue(62); // a drag ends between steps: the nearest step is taken
    // 62 lies 2 from 60 and 3 from 65.
    EXPECT_EQ(form_->volume(), 60);
    QMenu* levelling = menu->findChild<QMenu*>();
    ASSERT_TRUE(levelling);
    const auto actions = levelling->actions();
    // The checks below go by position, with off first and album last.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isChecked()); // off, until a person chooses
    actions[2]->trigger();
    EXPECT_EQ(form_->replayGain(), KELVARI_REPLAYGAIN_ALBUM);
    EXPECT_EQ(KELVARI_GetReplayGain(), KELVARI_REPLAYGAIN_ALBUM);
    // Closing destroys the menu, and the slider and submenu with it, so this has to come after
    // their last use.
    menu->close();
}

// Written the moment they change (a player that is killed keeps them), and
// there again at the next start.
TEST_F(Volume, KeptBetweenRuns) {
    form_->setVolume(35);
    form_->setReplayGain(KELVARI_REPLAYGAIN_TRACK);
    // Read while the window is still open, so a save made only on closing would fail here.
    const std::string text = settings_text();
    EXPECT_NE(text.find("Volume=35"), std::string::npos) << text;
    EXPECT_NE(text.find("ReplayGain=track"), std::string::npos) << text;
    form_.reset();
    // Both settings belong to the process and outlive the window. Without this reset the library
    // checks below could pass on leftovers instead of on what the file restored.
    BASS_SetVolume(1.0f); // as a new process would find them
    KELVARI_SetReplayGain(KELVARI_REPLAYGAIN_OFF);
    open_window();
    EXPECT_EQ(form_->volume(), 35);
    EXPECT_FLOAT_EQ(BASS_GetVolume(), kelvari::playback::VolumeGain(35));
    EXPECT_EQ(form_->replayGain(), KELVARI_REPLAYGAIN_TRACK);
    EXPECT_EQ(KELVARI_GetReplayGain(), KELVARI_REPLAYGAIN_TRACK);
}

} // namespace
