// The real window when the sound device goes and none is left: the track
// pauses, the window says so once, and play works again once a device is
// back. SDL's "disk" driver plays into a FIFO whose listener is the test.
#include "fifo_listener.h"
#include "main_window.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

using kelvari::app::TForm1;
using kelvari::test::entry;
using kelvari::test::wait_for;

TEST(DeviceLossWindow, ThePlayingTrackPausesAndTheWindowSaysSoOnce) {
    std::signal(SIGPIPE, SIG_IGN);
    kelvari::test::TempDir dir;
    const std::string fifo = dir.file("device");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    kelvari::test::write_wav(dir.file("ramp.wav"), 44100 * 60, kelvari::test::ramp_sample);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    auto listener = std::make_unique<kelvari::test::Listener>(fifo);

    const QString playlist = QString::fromStdString(dir.file("User.kiv"));
    kelvari::playlist::WritePlaylistFile(playlist, {entry(dir.file("ramp.wav"), "01:00")},
                                         kelvari::playlist::TextEncoding::Utf8);
    kelvari::test::RecordingBoxes boxes;
    {
        TForm1 form({&boxes, BASS_GetVersion, [&] { return playlist; }});
        form.show();
        ASSERT_TRUE(wait_for([&] { return form.song != 0; }));
        ASSERT_TRUE(wait_for([&] { return listener->heard().size() > 44100 / 2; }, 20000));

        // The device goes, and none can take its place: a folder stands
        // where its FIFO was.
        ASSERT_EQ(::unlink(fifo.c_str()), 0);
        ASSERT_EQ(::mkdir(fifo.c_str(), 0700), 0);
        listener.reset();
        ASSERT_TRUE(wait_for([&] { return !boxes.shown.empty(); }, 10000));
        EXPECT_EQ(boxes.shown, (std::vector<std::pair<QString, QString>>{
                                   {"plain", kelvari::app::kNoSoundDevice}}));
        EXPECT_EQ(BASS_ChannelIsActive(form.song), BASS_ACTIVE_PAUSED);
        EXPECT_TRUE(form.KivButton1->isVisible()); // the play button shows

        // A device comes back: play goes on with it, and nothing more is said.
        ASSERT_EQ(::rmdir(fifo.c_str()), 0);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        listener = std::make_unique<kelvari::test::Listener>(fifo);
        form.KivButton1Click();
        const auto position = [&] { return BASS_ChannelGetPosition(form.song, 0) / 4; };
        const auto kept = position();
        ASSERT_TRUE(wait_for([&] { return listener->heard().size() > 44100 / 2; }, 20000));
        EXPECT_GT(position(), kept);
        EXPECT_EQ(BASS_ChannelIsActive(form.song), BASS_ACTIVE_PLAYING);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    listener.reset();
}
