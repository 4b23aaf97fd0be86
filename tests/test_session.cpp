// Coming back where the player was, on the real window (and engine, on SDL's
// dummy output), each start a new window and engine over the same files:
// the entry and the position heard when it ended, playing or paused, and
// today's start when the entry has gone or the choice is off.
#include "main_window.h"
#include "playlist_grid.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using kelvari::test::fixture;
using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

class Session : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        for (const char* name : {"first.wav", "second.wav"})
            std::filesystem::copy_file(fixture("tone10.wav"), dir_.file(name));
        lines_ = {kelvari::test::entry(dir_.file("first.wav"), "00:10"),
                  kelvari::test::entry(dir_.file("second.wav"), "00:10")};
        kelvari::playlist::WritePlaylistFile(playlist_, lines_,
                                             kelvari::playlist::TextEncoding::Utf8);
    }
    // A start: the window over the files as they are, shown, its first track open.
    void start() {
        open_window();
        form_->show();
        ASSERT_TRUE(wait_for([&] { return form_->song != 0; }));
    }
    double heard() const {
        return BASS_ChannelBytes2Seconds(form_->song,
                                         BASS_ChannelGetPosition(form_->song, BASS_POS_BYTE));
    }
    // Chooses `text` in the picture's menu.
    void choose(const char* text) {
        QMenu* menu = open_picture_menu();
        ASSERT_TRUE(menu);
        QAction* found = menu_item(menu, text);
        ASSERT_TRUE(found) << text;
        found->trigger();
        menu->close();
        QCoreApplication::processEvents();
    }
    QStringList lines_;
};

TEST_F(Session, TheNextStartPlaysOnFromWhereThePlayerEnded) {
    start();
    EXPECT_FALSE(form_->resume()); // off until a person chooses it
    choose("记住上次播放的位置");
    EXPECT_TRUE(form_->resume());
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    form_->SeekToSeconds(6);
    ASSERT_TRUE(wait_for([&] { return heard() >= 6.3; }));
    form_.reset(); // the player ends
    const auto kept = kelvari::backstage::SettingsFile(playlist_).load();
    EXPECT_EQ(kept.session_entry, q(dir_.file("second.wav")));
    EXPECT_GE(kept.session_seconds, 6.3);
    EXPECT_LT(kept.session_seconds, 8);

    start();
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(form_->currentGridRow(), 2);
    EXPECT_TRUE(playing());
    EXPECT_GE(heard(), kept.session_seconds - 0.01);
    EXPECT_LT(heard(), kept.session_seconds + 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

// Of an album in one file, the track that was heard, at its own position.
TEST_F(Session, ATrackOfAnAlbumInOneFileComesBackWithItsPosition) {
    const QString album = q(dir_.file("first.wav"));
    lines_ = {kelvari::playlist::MakeTrackLine("One", "00:04", album, {1, 0, 300, {}, {}}),
              kelvari::playlist::MakeTrackLine("Two", "00:06", album, {2, 300, -1, {}, {}})};
    kelvari::playlist::WritePlaylistFile(playlist_, lines_, kelvari::playlist::TextEncoding::Utf8);
    start();
    choose("记住上次播放的位置");
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    form_->SeekToSeconds(2);
    ASSERT_TRUE(wait_for([&] { return heard() >= 2.3; }));
    form_.reset();
    const auto kept = kelvari::backstage::SettingsFile(playlist_).load();
    EXPECT_EQ(kept.session_entry, album);
    EXPECT_EQ(kept.session_track, 300);
    // Counted within the track (2 s into it is 6 s into the file).
    EXPECT_GE(kept.session_seconds, 2.3);
    EXPECT_LT(kept.session_seconds, 3.5);

    start();
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_TRUE(playing());
    EXPECT_GE(heard(), kept.session_seconds - 0.01);
    EXPECT_LT(heard(), kept.session_seconds + 1);
}

TEST_F(Session, AStartThatComesUpPausedWaitsThereForSpace) {
    start();
    choose("记住上次播放的位置");
    choose("启动时暂停");
    EXPECT_TRUE(form_->startPaused());
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    form_->SeekToSeconds(4.5);
    form_->KivButton2Click(); // ended while paused: kept all the same
    form_.reset();

    open_window();
    form_->show();
    ASSERT_TRUE(wait_for([&] { return form_->song != 0; }));
    EXPECT_FALSE(playing());
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_NEAR(heard(), 4.5, 0.01);
    EXPECT_TRUE(form_->KivButton1->isVisibleTo(form_.get())); // play, not pause
    EXPECT_GT(form_->time_count, 0);                          // the picture fades
    EXPECT_EQ(form_->Label1->text(), QStringLiteral("00:04 / 00:10"));
    // Ended again before anything played: the same place is kept.
    form_.reset();
    start();
    EXPECT_NEAR(heard(), 4.5, 0.01);
    form_->FileGrid->setFocus();
    QTest::keyClick(form_->FileGrid, Qt::Key_Space);
    EXPECT_TRUE(playing());
    ASSERT_TRUE(wait_for([&] { return heard() > 4.6; }));

    // Without the first choice, paused at the start of row 1.
    form_->setResume(false);
    form_.reset();
    start();
    EXPECT_FALSE(playing());
    EXPECT_EQ(form_->Sone_index, 0);
    EXPECT_EQ(heard(), 0);
}

TEST_F(Session, WhenTheEntryHasGoneTheStartIsTodays) {
    start();
    form_->setResume(true);
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    form_->SeekToSeconds(5);
    form_.reset();
    std::filesystem::remove(dir_.file("second.wav"));
    start();
    EXPECT_EQ(form_->Sone_index, 0);
    EXPECT_TRUE(playing());
    EXPECT_LT(heard(), 1);
    EXPECT_TRUE(boxes_.shown.empty());
    // A list emptied before the end: nothing is kept, and nothing plays next time.
    form_->selectGridRow(1);
    boxes_.answer = true;
    form_->Button7Click();
    form_.reset();
    EXPECT_EQ(kelvari::backstage::SettingsFile(playlist_).load().session_entry, QString());
}

} // namespace
