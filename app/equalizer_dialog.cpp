/*
 * Shows an equalizer's settings as sliders, a switch and a list of presets, and emits changed()
 * when the user alters them. The state held here is the truth and the controls mirror it: a moved
 * control is read into the state, a chosen, saved, imported or removed preset edits the state
 * directly, and both ways end by showing the state again. A flag raised while the controls are
 * being set keeps those settings from being read back as the user's.
 */
#include "equalizer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kelvari::app {
namespace {

// Sliders count tenths of a dB.
constexpr int kSteps = 10;

// The slider spans the gain range evenly around zero, in tenths of a dB: an arrow key moves 5
// steps (0.5 dB), a page 30 (3 dB), and ticks stand 60 apart (6 dB).
QSlider* GainSlider(QWidget* parent, const QString& name) {
    auto* slider = new QSlider(Qt::Vertical, parent);
    const int range = int(audio::kEqualizerRangeDb) * kSteps;
    slider->setRange(-range, range);
    slider->setSingleStep(kSteps / 2);
    slider->setPageStep(3 * kSteps);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(6 * kSteps);
    slider->setMinimumHeight(140);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setAccessibleName(name);
    return slider;
}

// Converted to float before the division, so 35 gives 3.5 and not 3.
float Db(const QSlider* slider) {
    return float(slider->value()) / kSteps;
}

// Rounded, not truncated: 0.7 as a float lies just under 0.7, and cutting it off would give 6
// steps where 7 are meant.
int Steps(float db) {
    return int(std::lround(double(db) * kSteps));
}

} // namespace

// `b` must be a valid band index; it is not checked. 1000 reads "1K", and below that the whole
// hertz are shown.
QString BandLabel(int b) {
    const double hz = audio::kEqualizerCentres[std::size_t(b)];
    return hz >= 1000 ? QString::number(int(hz / 1000)) + u'K' : QString::number(int(hz));
}

EqualizerDialog::EqualizerDialog(QWidget* parent, State state, Import read_files, AskName ask_name)
    : QDialog(parent), state_(std::move(state)), import_(std::move(read_files)),
      ask_name_(std::move(ask_name)) {
    setWindowTitle(QStringLiteral("均衡器"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    enabled = new QCheckBox(QStringLiteral("启用均衡器"), this);
    top->addWidget(enabled);
    top->addStretch();
    auto* preset_label = new QLabel(QStringLiteral("预设"), this);
    presets = new QComboBox(this);
    presets->setAccessibleName(QStringLiteral("预设"));
    preset_label->setBuddy(presets);
    top->addWidget(preset_label);
    top->addWidget(presets);
    save_button = new QPushButton(QStringLiteral("保存预设…"), this);
    remove_button = new QPushButton(QStringLiteral("删除预设"), this);
    import_button = new QPushButton(QStringLiteral("导入…"), this);
    for (QPushButton* button : {save_button, remove_button, import_button}) {
        // Otherwise Enter in the dialog could press one of these buttons.
        button->setAutoDefault(false);
        top->addWidget(button);
    }
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    preamp = GainSlider(this, QStringLiteral("前置放大"));
    grid->addWidget(preamp, 0, 0, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("前置"), this), 1, 0, Qt::AlignHCenter);
    // Column 0 holds the preamp and column 1 is the gap, so band 0 lands in column 2.
    for (int b = 0; b < audio::kEqualizerBands; ++b) {
        bands[std::size_t(b)] = GainSlider(this, BandLabel(b) + QStringLiteral(" Hz"));
        grid->addWidget(bands[std::size_t(b)], 0, b + 2, Qt::AlignHCenter);
        grid->addWidget(new QLabel(BandLabel(b), this), 1, b + 2, Qt::AlignHCenter);
    }
    grid->setColumnMinimumWidth(1, 12);
    layout->addLayout(grid);

    // The list is filled first, since showing the state looks the preset's name up in it. Both run
    // before the signals are connected, so opening the dialog reports no change.
    fill_presets();
    show_state();
    connect(enabled, &QCheckBox::toggled, this, [this] { from_controls(); });
    for (QSlider* slider : bands)
        connect(slider, &QSlider::valueChanged, this, [this] { from_controls(); });
    connect(preamp, &QSlider::valueChanged, this, [this] { from_controls(); });
    // activated comes from the user's choice alone, not from setCurrentIndex.
    connect(presets, &QComboBox::activated, this, [this](int index) { choose(index); });
    connect(save_button, &QPushButton::clicked, this, [this] {
        const QString name = ask_name_ ? ask_name_().trimmed() : QString();
        if (name.isEmpty()) return;
        playback::EqualizerPreset preset{name, state_.settings.preamp_db, state_.settings.bands_db};
        // A preset saved under a name already among the user's own replaces it and moves to the
        // end.
        std::erase_if(state_.own, [&](const auto& p) { return p.name == name; });
        state_.own.push_back(preset);
        state_.preset = name;
        fill_presets();
        show_state();
        emit changed();
    });
    connect(remove_button, &QPushButton::clicked, this, [this] {
        const auto before = state_.own.size();
        std::erase_if(state_.own, [&](const auto& p) { return p.name == state_.preset; });
        if (state_.own.size() == before) return;
        // The gains stay as they are; they just no longer carry a name.
        state_.preset.clear();
        fill_presets();
        show_state();
        emit changed();
    });
    connect(import_button, &QPushButton::clicked, this, [this] {
        if (!import_) return;
        const std::vector<playback::EqualizerPreset> read = import_();
        if (read.empty()) return; // said why; nothing changes
        // When a name comes twice in one import, the later preset stays.
        for (const auto& preset : read) {
            std::erase_if(state_.own, [&](const auto& p) { return p.name == preset.name; });
            state_.own.push_back(preset);
        }
        fill_presets();
        choose(presets->findText(read.front().name));
    });
}

// Restores the flag it found, rather than clearing it. Row 0 stands for gains that belong to no
// preset.
void EqualizerDialog::fill_presets() {
    const bool was = showing_;
    showing_ = true;
    presets->clear();
    presets->addItem(QStringLiteral("（自定义）"));
    for (const auto& p : playback::BuiltInPresets())
        presets->addItem(p.name);
    for (const auto& p : state_.own)
        presets->addItem(p.name);
    showing_ = was;
}

// Without the flag, the first setValue would call from_controls() while the other sliders still
// held old values, and those would overwrite the state.
void EqualizerDialog::show_state() {
    showing_ = true;
    enabled->setChecked(state_.settings.enabled);
    preamp->setValue(Steps(state_.settings.preamp_db));
    for (int b = 0; b < audio::kEqualizerBands; ++b)
        bands[std::size_t(b)]->setValue(Steps(state_.settings.bands_db[std::size_t(b)]));
    // A name not in the list gives -1, which becomes row 0.
    const int index = state_.preset.isEmpty() ? 0 : presets->findText(state_.preset);
    presets->setCurrentIndex(std::max(index, 0));
    bool own = false;
    for (const auto& p : state_.own)
        own |= p.name == state_.preset;
    remove_button->setEnabled(own);
    showing_ = false;
}

void EqualizerDialog::from_controls() {
    if (showing_) return;
    audio::EqualizerSettings s;
    s.enabled = enabled->isChecked();
    s.preamp_db = Db(preamp);
    for (int b = 0; b < audio::kEqualizerBands; ++b)
        s.bands_db[std::size_t(b)] = Db(bands[std::size_t(b)]);
    // A gain moved by hand leaves the preset it came from.
    if (s.preamp_db != state_.settings.preamp_db || s.bands_db != state_.settings.bands_db)
        state_.preset.clear();
    state_.settings = s;
    // Moves the list to row 0 and disables removal if the preset was just left.
    show_state();
    emit changed();
}

void EqualizerDialog::choose(int index) {
    if (showing_ || index < 0) return;
    const QString name = presets->itemText(index);
    const playback::EqualizerPreset* chosen = nullptr;
    for (const auto& p : playback::BuiltInPresets())
        if (p.name == name) chosen = &p;
    // Searched after the built-in ones, so the user's own preset wins when both share a name.
    for (const auto& p : state_.own)
        if (p.name == name) chosen = &p;
    // Row 0 matches no preset unless one bears its caption; the list then goes back to what the
    // state says, and no change is reported.
    if (!chosen) return show_state();
    state_.settings.preamp_db = chosen->preamp_db;
    state_.settings.bands_db = chosen->bands_db;
    state_.settings.enabled = true; // a preset chosen is one to be heard
    state_.preset = chosen->name;
    show_state();
    emit changed();
}

} // namespace kelvari::app
