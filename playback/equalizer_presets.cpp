/*
 * Supplies equalizer presets from a fixed table and from two file formats, each parsed from bytes
 * already in memory. Both readers are all or nothing: the first malformed preset or point makes
 * them return nullopt, so a caller gets no partial result. Winamp slider bytes map linearly to dB
 * and need no clamping once checked, while a GraphicEQ curve is interpolated at the band centres
 * and then clamped.
 */
#include "equalizer_presets.h"

#include "legacy_text.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <map>

namespace kelvari::playback {
namespace {

constexpr char kWinampHeader[] = "Winamp EQ library file v1.1\x1a!--";
// Matches the text above without its terminating zero: 27 characters, the 0x1a byte and "!--".
constexpr qsizetype kWinampHeaderBytes = 31;
constexpr qsizetype kWinampNameBytes = 257;
constexpr qsizetype kWinampPresetBytes = kWinampNameBytes + audio::kEqualizerBands + 1;

// A Winamp slider position (0 top, 63 bottom) in dB.
float WinampDb(std::uint8_t position) {
    // The 63 steps span twice the range, so no position gives exactly 0 dB: with a 12 dB range, 31
    // gives about +0.19 and 32 about -0.19.
    return audio::kEqualizerRangeDb - float(position) * 2 * audio::kEqualizerRangeDb / 63;
}

float InRange(double db) {
    return float(
        std::clamp(db, -double(audio::kEqualizerRangeDb), double(audio::kEqualizerRangeDb)));
}

} // namespace

const std::vector<EqualizerPreset>& BuiltInPresets() {
    static const std::vector<EqualizerPreset> presets = {
        {QStringLiteral("平直"), 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("流行"), 0, {-1.5f, 3, 4.5f, 5, 3, 0, -1.5f, -1.5f, -1, -1}},
        {QStringLiteral("摇滚"), 0, {5, 3, -3, -5, -2, 2, 5, 6.5f, 6.5f, 6.5f}},
        {QStringLiteral("爵士"), 0, {4, 3, 1, 2, -1.5f, -1.5f, 0, 1.5f, 3, 4}},
        {QStringLiteral("古典"), 0, {0, 0, 0, 0, 0, 0, -4, -4, -4, -6}},
        {QStringLiteral("舞曲"), 0, {6, 5, 2, 0, 0, -3, -4, -4, 0, 0}},
        {QStringLiteral("低音增强"), 0, {7, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
        {QStringLiteral("高音增强"), 0, {0, 0, 0, 0, 0, 1, 3, 5, 6, 7}},
        {QStringLiteral("人声"), 0, {-2, -3, -3, 1, 4, 4, 3, 1, 0, -2}},
    };
    return presets;
}

std::optional<std::vector<EqualizerPreset>> ReadWinampPresets(const QByteArray& bytes) {
    // The size is tested first because first() requires that many bytes to be there.
    if (bytes.size() < kWinampHeaderBytes ||
        QByteArrayView(bytes).first(kWinampHeaderBytes) != QByteArrayView(kWinampHeader))
        return std::nullopt;
    const qsizetype body = bytes.size() - kWinampHeaderBytes;
    // Whole presets only, which keeps the unchecked byte reads below inside the data; a header
    // with no preset after it is refused too.
    if (body == 0 || body % kWinampPresetBytes != 0) return std::nullopt;
    std::vector<EqualizerPreset> presets;
    for (qsizetype at = kWinampHeaderBytes; at < bytes.size(); at += kWinampPresetBytes) {
        QByteArray name = bytes.mid(at, kWinampNameBytes);
        // Bytes after the first zero are dropped; a field without one is used in full.
        name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
        EqualizerPreset preset;
        preset.name = playlist::FromAnyText(name).trimmed();
        // Runs one past the bands: the last byte goes to the preamp.
        for (int b = 0; b <= audio::kEqualizerBands; ++b) {
            const auto position = std::uint8_t(bytes[at + kWinampNameBytes + b]);
            if (position > 63) return std::nullopt;
            (b < audio::kEqualizerBands ? preset.bands_db[std::size_t(b)] : preset.preamp_db) =
                WinampDb(position);
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::optional<EqualizerPreset> ReadGraphicEq(const QByteArray& text, const QString& name) {
    const qsizetype mark = text.indexOf("GraphicEQ:");
    if (mark < 0) return std::nullopt;
    // Sorted by frequency for the lookup below, whatever the order in the text; a repeated
    // frequency keeps its last gain.
    std::map<double, double> curve; // frequency to gain
    QByteArray points = text.mid(mark + 10);
    points.truncate(points.indexOf('\n') < 0 ? points.size() : points.indexOf('\n'));
    for (const QByteArray& point : points.split(';')) {
        const QList<QByteArray> parts = point.simplified().split(' ');
        if (parts.size() != 2) {
            // An empty piece, such as the one after a closing semicolon, is skipped.
            if (point.trimmed().isEmpty()) continue;
            return std::nullopt;
        }
        bool ok_f = false, ok_g = false;
        const double hz = parts[0].toDouble(&ok_f), db = parts[1].toDouble(&ok_g);
        // The logarithms below need a positive frequency; !(hz > 0) also catches NaN.
        if (!ok_f || !ok_g || !(hz > 0) || !std::isfinite(hz) || !std::isfinite(db))
            return std::nullopt;
        curve[hz] = db;
    }
    if (curve.empty()) return std::nullopt;
    EqualizerPreset preset;
    preset.name = name;
    for (int b = 0; b < audio::kEqualizerBands; ++b) {
        const double hz = audio::kEqualizerCentres[std::size_t(b)];
        const auto above = curve.lower_bound(hz);
        double db;
        // Outside the curve the nearest end point's gain holds, so std::prev is never taken of
        // begin().
        if (above == curve.begin()) {
            db = above->second;
        } else if (above == curve.end()) {
            db = std::prev(above)->second;
        } else {
            const auto below = std::prev(above);
            // With points at 100 Hz, 0 dB and 400 Hz, 6 dB, a centre at 200 Hz gets t = 0.5 and 3
            // dB.
            const double t = (std::log(hz) - std::log(below->first)) /
                             (std::log(above->first) - std::log(below->first));
            db = below->second + t * (above->second - below->second);
        }
        preset.bands_db[std::size_t(b)] = InRange(db);
    }
    return preset;
}

} // namespace kelvari::playback
