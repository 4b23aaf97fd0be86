// The pictures of what the desktop plays, on the real window over a PipeWire
// session of the test's own (a virtual microphone its default source): the
// panel shows another program's tone while the player is idle, fades when the
// desktop goes silent and comes back with the sound; the player's own track,
// or a minimised window, drops the capture. Without a sound server the
// menu's item is greyed, with the reason.
#include "main_window.h"
#include "private_pipewire.h"
#include "settings_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QMenu>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// SDL's PulseAudio driver keeps what libpulse gave it to the end of the run
// (tests/lsan.supp leaves it out by SDL's name). Its thread runs through
// libpulse, which keeps no frame pointers: without the slow unwinder the leak
// checker's stack stops inside libpulse and SDL is not seen in it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

using kelvari::test::PrivatePipeWire;
using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

// How much of the panel's picture is lit (every other pixel, each way).
int lit_pixels(const kelvari::app::TForm1& form) {
    const QImage& image = std::as_const(form.vis->bmp).image();
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return count;
}

class DesktopSoundWindow : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        if (!session_.running()) GTEST_SKIP() << "no PipeWire session could be started";
        session_.output("pw-cli create-node adapter '{ factory.name=support.null-audio-sink "
                        "node.name=mic media.class=Audio/Source/Virtual object.linger=true "
                        "audio.position=[FL FR] }' >/dev/null");
        kelvari::test::write_tone(session_.file("tone.wav"), 440, 30);
        std::ofstream(dir_.file("Settings.ini")) << "[Picture]\nDesktopSound=true\n";
    }
    void TearDown() override { stop_player(); }
    // Another program plays to the default sink.
    void play_elsewhere() {
        session_.output("pw-play " + session_.file("tone.wav") + " >/dev/null 2>&1 & echo $! >" +
                        session_.file("player"));
    }
    void stop_player() {
        session_.output("[ -f " + session_.file("player") + " ] && kill $(cat " +
                        session_.file("player") + ") 2>/dev/null; rm -f " +
                        session_.file("player"));
    }
    int lit() const { return lit_pixels(*form_); }
    // What the capture is linked to, as the server lists it.
    std::string capture_links() const {
        return session_.output("pw-link -l -I | grep -A3 'kelvari-desktop:input' ");
    }
    PrivatePipeWire session_{{"sink_a"}};
};

TEST_F(DesktopSoundWindow, DrawsWhatAnotherProgramPlaysFadesInSilenceAndComesBack) {
    make_window({});
    form_->show();
    ASSERT_TRUE(wait_for([&] { return form_->capturingDesktop(); }));
    EXPECT_EQ(lit(), 0); // nothing drawn while the desktop is silent
    play_elsewhere();
    ASSERT_TRUE(wait_for([&] { return lit() > 1000; })) << lit();
    const std::string links = capture_links();
    EXPECT_NE(links.find("sink_a:monitor_FL"), std::string::npos) << links;
    EXPECT_EQ(links.find("mic"), std::string::npos) << links;
    // Silent for two seconds: the picture fades, and the capture stays.
    stop_player();
    const int playing = lit();
    ASSERT_TRUE(wait_for([&] { return lit() < playing / 4; }, 15000)) << lit();
    EXPECT_TRUE(form_->capturingDesktop());
    // The sound again: the picture again.
    play_elsewhere();
    EXPECT_TRUE(wait_for([&] { return lit() > 1000; })) << lit();
    // Minimised, nobody sees it: no capture; back, it captures again.
    form_->showMinimized();
    EXPECT_TRUE(wait_for([&] { return !form_->capturingDesktop(); }));
    EXPECT_TRUE(wait_for([&] { return capture_links().empty(); }));
    form_->showNormal();
    EXPECT_TRUE(wait_for([&] { return form_->capturingDesktop(); }));
}

TEST_F(DesktopSoundWindow, ItsOwnTrackDropsTheCapture) {
    make_window({kelvari::test::entry(session_.file("tone.wav"), "00:30")});
    show_playing();
    // Playing its own: no capture at all.
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(50);
        ASSERT_FALSE(form_->capturingDesktop());
    }
    // Paused and faded: idle, so the desktop's sound is drawn.
    form_->runGuarded([&] { form_->KivButton2Click(); }); // as its click runs
    ASSERT_TRUE(wait_for([&] { return form_->capturingDesktop(); }, 20000));
    // Its own again: gone at once.
    form_->runGuarded([&] { form_->KivButton1Click(); });
    EXPECT_FALSE(form_->capturingDesktop());
    EXPECT_TRUE(wait_for([&] { return capture_links().empty(); }));
}

TEST_F(DesktopSoundWindow, TheMenuItemTurnsItOnAndOffAndIsKept) {
    std::ofstream(dir_.file("Settings.ini")) << "";
    make_window({});
    form_->show();
    QMenu* menu = open_picture_menu();
    QAction* item = menu_item(menu, "显示电脑正在播放的声音");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked()); // off until a person chooses it
    EXPECT_FALSE(form_->capturingDesktop());
    item->trigger();
    menu->close();
    EXPECT_TRUE(wait_for([&] { return form_->capturingDesktop(); }));
    EXPECT_TRUE(kelvari::backstage::SettingsFile(playlist_).load().desktop_sound);
    menu = open_picture_menu();
    menu_item(menu, "显示电脑正在播放的声音")->trigger();
    menu->close();
    EXPECT_FALSE(form_->capturingDesktop());
    EXPECT_FALSE(kelvari::backstage::SettingsFile(playlist_).load().desktop_sound);
}

// On PulseAudio alone the same picture, from the default sink's monitor.
class PulseDesktopSoundWindow : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        if (!server_.running()) GTEST_SKIP() << "no PulseAudio server could be started";
        kelvari::test::write_tone(server_.file("tone.wav"), 440, 30);
        std::ofstream(dir_.file("Settings.ini")) << "[Picture]\nDesktopSound=true\n";
    }
    void TearDown() override {
        server_.output("[ -f " + server_.file("player") + " ] && kill $(cat " +
                       server_.file("player") + ") 2>/dev/null");
    }
    kelvari::test::PrivatePulseAudio server_;
};

TEST_F(PulseDesktopSoundWindow, DrawsWhatAnotherProgramPlays) {
    make_window({});
    form_->show();
    ASSERT_TRUE(wait_for([&] { return form_->capturingDesktop(); }));
    server_.output("paplay " + server_.file("tone.wav") + " >/dev/null 2>&1 & echo $! >" +
                   server_.file("player"));
    EXPECT_TRUE(wait_for([&] { return lit_pixels(*form_) > 1000; })) << lit_pixels(*form_);
    // The player's recording, on the monitor (source 0, sink_a's).
    const std::string outputs = server_.output("pactl list source-outputs");
    EXPECT_NE(outputs.find("application.name = \"Kelvari\""), std::string::npos) << outputs;
    EXPECT_NE(outputs.find("Source: 0"), std::string::npos) << outputs;
}

// Without a sound server (SDL's own driver): shown, greyed, with the reason.
class NoSoundServer : public kelvari::test::WindowTest {
protected:
    void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(NoSoundServer, TheItemIsGreyedWithTheReason) {
    std::ofstream(dir_.file("Settings.ini")) << "[Picture]\nDesktopSound=true\n";
    make_window({});
    form_->show();
    QMenu* menu = open_picture_menu();
    QAction* item = menu_item(menu, "显示电脑正在播放的声音");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->isChecked()); // the choice stays for a desktop that has one
    EXPECT_NE(item->toolTip().indexOf(QStringLiteral("声音服务器")), -1)
        << item->toolTip().toStdString();
    EXPECT_TRUE(menu->toolTipsVisible());
    menu->close();
    EXPECT_FALSE(form_->capturingDesktop());
}

} // namespace
