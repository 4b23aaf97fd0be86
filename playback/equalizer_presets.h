// The equalizer's presets: the built-in ones, and those read from files
// other programs write: Winamp's preset libraries (.eqf, .q1) and AutoEQ's
// "GraphicEQ:" curves for headphones.
#pragma once

#include "equalizer.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kelvari::playback {

struct EqualizerPreset {
    QString name;
    float preamp_db = 0;
    std::array<float, audio::kEqualizerBands> bands_db{};
    bool operator==(const EqualizerPreset&) const = default;
};

// 平直, 流行, 摇滚, 爵士, 古典, 舞曲, 低音增强, 高音增强, 人声, in that order.
const std::vector<EqualizerPreset>& BuiltInPresets();

// The presets of a "Winamp EQ library file v1.1" (.eqf or .q1): a 31-byte
// header, then for each preset a 257-byte name, ten band bytes and a preamp
// byte, 0 the top of the range (+12 dB) and 63 its bottom (-12 dB).
// Nothing for a file that is not one (a wrong header, a preset cut short,
// a byte beyond 63).
std::optional<std::vector<EqualizerPreset>> ReadWinampPresets(const QByteArray& bytes);

// The preset an AutoEQ "GraphicEQ: f g; f g; ..." text describes, its curve
// read at the ten centres (between its points by the logarithm of the
// frequency) and kept within the range, named `name`. Nothing for a text
// that is not one.
std::optional<EqualizerPreset> ReadGraphicEq(const QByteArray& text, const QString& name);

} // namespace kelvari::playback
