// The choice of output device on the real window, over a PipeWire session of
// the test's own: a device chosen in an earlier run that is not plugged in
// gives the default and one message; the picture's menu lists the devices of
// the moment, and choosing one moves the sound there and keeps the choice.
#include "private_pipewire.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using kelvari::test::recorded_rms;
using kelvari::test::wait_for;

namespace {

// The submenu titled `title` of `menu`.
QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
}

TEST(OutputDeviceWindow, AMissingChoiceGivesTheDefaultAndTheMenuMovesTheSound) {
    kelvari::test::PrivatePipeWire session({"sink_a", "sink_b"});
    if (!session.running()) GTEST_SKIP() << "no PipeWire session could be started";
    kelvari::test::TempDir dir;
    kelvari::test::write_wav(dir.file("tone.wav"), 44100 * 60, [](std::int64_t frame, int) {
        return std::int16_t(16000 * std::sin(2 * M_PI * 440 * double(frame) / 44100));
    });
    const QString playlist = QString::fromStdString(dir.file("User.kiv"));
    kelvari::playlist::WritePlaylistFile(playlist,
                                         {kelvari::test::entry(dir.file("tone.wav"), "01:00")},
                                         kelvari::playlist::TextEncoding::Utf8);
    // Chosen in an earlier run; not plugged in now.
    std::ofstream(dir.file("Settings.ini")) << "[Output]\nDevice=usb_headset\n";

    kelvari::test::RecordingBoxes boxes;
    {
        kelvari::app::TForm1 form({&boxes, BASS_GetVersion, [&] { return playlist; }});
        form.show();
        ASSERT_TRUE(wait_for([&] { return form.song != 0; }));
        ASSERT_TRUE(wait_for([&] { return !boxes.shown.empty(); }));
        EXPECT_GT(recorded_rms(session, "sink_a", 0.5), 5000);
        wait_for([] { return false; }, 500);
        EXPECT_EQ(boxes.shown, (std::vector<std::pair<QString, QString>>{
                                   {"plain", kelvari::app::kOutputDeviceMissing}}));

        form.showPictureMenu(QPoint(100, 100));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QMenu* outputs = submenu(menu, QStringLiteral("输出设备"));
        ASSERT_NE(outputs, nullptr);
        QStringList texts;
        for (QAction* action : outputs->actions())
            texts << action->text() + (action->isChecked() ? "*" : "") +
                         (action->isEnabled() ? "" : " (disabled)");
        EXPECT_EQ(texts, (QStringList{"系统默认", "Test sink_a", "Test sink_b",
                                      "usb_headset（未连接）* (disabled)"}));

        for (QAction* action : outputs->actions())
            if (action->text() == "Test sink_b") action->trigger();
        menu->close();
        EXPECT_TRUE(wait_for([&] { return recorded_rms(session, "sink_b", 0.5) > 5000; }, 10000));
        EXPECT_LT(recorded_rms(session, "sink_a", 0.5), 10);
        EXPECT_EQ(form.outputDevice(), "sink_b");
        EXPECT_NE(read_file(dir.file("Settings.ini")).find("Device=sink_b"), std::string::npos);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

} // namespace
