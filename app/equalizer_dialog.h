// The equalizer's window, opened from the picture's menu and left open while
// the player is used: the on/off box, ten vertical sliders (31 Hz to 16 kHz)
// and the preamp, each ±12 dB in tenths, and the presets: the built-in ones,
// the user's own (saved and deleted here), and those imported from Winamp's
// and AutoEQ's files. Every control is reached by the keyboard and has an
// accessible name. It tells the window of every change; it knows nothing of
// the engine or of the settings file.
#pragma once

#include "equalizer_presets.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

namespace kelvari::app {

class EqualizerDialog : public QDialog {
    Q_OBJECT
public:
    struct State {
        audio::EqualizerSettings settings;
        QString preset;                             // the one chosen, "" for none
        std::vector<playback::EqualizerPreset> own; // the user's
    };
    // `import` asks for files to import and reads them: the presets they
    // hold, or an empty list when it has said why there are none.
    using Import = std::function<std::vector<playback::EqualizerPreset>()>;
    // `ask_name` asks for a new preset's name ("" when given up).
    using AskName = std::function<QString()>;
    EqualizerDialog(QWidget* parent, State state, Import read_files, AskName ask_name);

    const State& state() const { return state_; }

    QCheckBox* enabled;
    std::array<QSlider*, audio::kEqualizerBands> bands;
    QSlider* preamp;
    QComboBox* presets;
    QPushButton* save_button;
    QPushButton* remove_button;
    QPushButton* import_button;

signals:
    // Any change: the settings, the preset chosen and the user's presets.
    void changed();

private:
    void show_state();
    void from_controls();
    void choose(int index);
    void fill_presets();

    State state_;
    Import import_;
    AskName ask_name_;
    bool showing_ = false; // controls being set from the state, not by the person
};

// The slider's label for band `b`: "31" .. "500", "1K" .. "16K".
QString BandLabel(int b);

} // namespace kelvari::app
