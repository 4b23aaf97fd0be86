// The volume and the ReplayGain mode: the mouse wheel over the picture or
// the transport buttons, the keys, the picture's right-click menu (which
// holds the output device, full screen and how the player starts too).
#include "main_window.h"

#include "volume.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cstdlib>

namespace kelvari::app {
namespace {

// How long a change of the volume shows over the picture.
constexpr int kNoteMs = 1500;
// One notch of a mouse wheel, in the eighths of a degree Qt counts.
constexpr int kWheelNotch = 120;

QString volumeText(int percent) {
    return QStringLiteral("音量 %1%").arg(percent);
}

} // namespace

void TForm1::setVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    const bool changed = percent != volume_;
    volume_ = percent;
    BASS_SetVolume(playback::VolumeGain(volume_));
    // Shown also when it cannot go further, so the person sees why nothing changed.
    picture()->showNote(volumeText(volume_), kNoteMs);
    if (changed) settings_.saveVolume(volume_);
}

void TForm1::stepVolume(int steps) {
    setVolume(playback::SteppedVolume(volume_, steps));
}

void TForm1::setReplayGain(DWORD mode) {
    if (mode > KELVARI_REPLAYGAIN_ALBUM || mode == replay_gain_) return;
    replay_gain_ = mode;
    KELVARI_SetReplayGain(mode);
    settings_.saveReplayGain(mode);
}

void TForm1::setOutputDevice(const QString& name) {
    if (name == output_device_) return;
    output_device_ = name;
    KELVARI_SetOutputDevice(name.toStdString().c_str());
    settings_.saveOutputDevice(name);
}

void TForm1::wheelVolume(const QWheelEvent& wheel) {
    // A touchpad scrolls in small amounts: they add up to whole notches.
    wheel_rest_ += wheel.angleDelta().y();
    const int steps = wheel_rest_ / kWheelNotch;
    if (steps == 0) return;
    wheel_rest_ -= steps * kWheelNotch;
    stepVolume(steps);
}

void TForm1::showPictureMenu(const QPoint& at) {
    // Not run modally: the window (and its answers to the desktop) go on
    // while the menu is open.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);

    auto* row = new QWidget(menu);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 4);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(0, 100);
    slider->setSingleStep(playback::kVolumeStep);
    slider->setPageStep(playback::kVolumeStep);
    slider->setValue(volume_);
    slider->setMinimumWidth(140);
    slider->setAccessibleName(QStringLiteral("音量"));
    auto* value = new QLabel(volumeText(volume_), row);
    layout->addWidget(slider);
    layout->addWidget(value);
    connect(slider, &QSlider::valueChanged, this, [this, value](int v) {
        runGuarded([&] {
            setVolume((v + playback::kVolumeStep / 2) / playback::kVolumeStep *
                      playback::kVolumeStep);
            value->setText(volumeText(volume_));
        });
    });
    auto* volume = new QWidgetAction(menu);
    volume->setDefaultWidget(row);
    menu->addAction(volume);

    QMenu* levelling = menu->addMenu(QStringLiteral("音量均衡 (ReplayGain)"));
    auto* modes = new QActionGroup(levelling);
    const struct {
        const char* text;
        DWORD mode;
    } choices[] = {{"关闭", KELVARI_REPLAYGAIN_OFF},
                   {"按曲目", KELVARI_REPLAYGAIN_TRACK},
                   {"按专辑", KELVARI_REPLAYGAIN_ALBUM}};
    for (const auto& choice : choices) {
        QAction* action = levelling->addAction(QString::fromUtf8(choice.text));
        action->setCheckable(true);
        action->setChecked(choice.mode == replay_gain_);
        action->setActionGroup(modes);
        connect(action, &QAction::triggered, this,
                [this, mode = choice.mode] { runGuarded([&] { setReplayGain(mode); }); });
    }
    connect(menu->addAction(QStringLiteral("均衡器…")), &QAction::triggered, this,
            [this] { runGuarded([this] { showEqualizer(); }); });
    // The devices as the sound server offers them at this moment.
    QMenu* outputs = menu->addMenu(QStringLiteral("输出设备"));
    auto* devices = new QActionGroup(outputs);
    const auto addDevice = [&](const QString& text, const QString& name) {
        QAction* action = outputs->addAction(text);
        action->setCheckable(true);
        action->setChecked(name == output_device_);
        action->setActionGroup(devices);
        connect(action, &QAction::triggered, this,
                [this, name] { runGuarded([&] { setOutputDevice(name); }); });
        return action;
    };
    addDevice(QStringLiteral("系统默认"), QString());
    bool chosen_listed = output_device_.isEmpty();
    for (const auto& device : KELVARI_GetOutputDevices()) {
        const QString name = QString::fromStdString(device.name);
        addDevice(QString::fromStdString(device.description), name);
        chosen_listed |= name == output_device_;
    }
    // A device chosen earlier that is not plugged in now stays in view.
    if (!chosen_listed)
        addDevice(output_device_ + QStringLiteral("（未连接）"), output_device_)->setEnabled(false);

    menu->addSeparator();
    QAction* full = menu->addAction(QStringLiteral("全屏"));
    full->setCheckable(true);
    full->setChecked(fullScreen());
    full->setShortcut(QKeySequence(Qt::Key_F11));
    connect(full, &QAction::triggered, this,
            [this] { runGuarded([this] { toggleFullScreen(); }); });

    menu->addSeparator();
    const auto choice = [&](const char* text, bool on, void (TForm1::*set)(bool)) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setChecked(on);
        connect(action, &QAction::toggled, this,
                [this, set](bool now) { runGuarded([&] { (this->*set)(now); }); });
        return action;
    };
    QAction* desktop = choice("显示电脑正在播放的声音", desktop_sound_, &TForm1::setDesktopSound);
    if (!KELVARI_DesktopSoundAvailable()) {
        // Nothing to capture from: shown, greyed, with the reason.
        desktop->setEnabled(false);
        desktop->setToolTip(
            QStringLiteral("没有声音服务器（PipeWire 或 PulseAudio），无法取得电脑正在播放的声音"));
        menu->setToolTipsVisible(true);
    }
    menu->addSeparator();
    choice("记住上次播放的位置", resume_, &TForm1::setResume);
    choice("启动时暂停", start_paused_, &TForm1::setStartPaused);
    menu->popup(at);
}

} // namespace kelvari::app
