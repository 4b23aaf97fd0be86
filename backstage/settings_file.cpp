#include "settings_file.h"

#include <cmath>

#include "lossless_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kelvari::backstage {
namespace {

const QString kVolume = QStringLiteral("Playback/Volume");
const QString kRepeatAll = QStringLiteral("Playback/RepeatAll");
const QString kRepeatOne = QStringLiteral("Playback/RepeatOne");
const QString kShuffle = QStringLiteral("Playback/Shuffle");
const QString kScene = QStringLiteral("Picture/Scene");
const QString kDesktopSound = QStringLiteral("Picture/DesktopSound");
const QString kLeft = QStringLiteral("Window/Left");
const QString kTop = QStringLiteral("Window/Top");
// The pictures by name, in the order of their radio buttons.
const std::array<QString, kScenes> kSceneNames = {
    QStringLiteral("sea"),   QStringLiteral("ring"),   QStringLiteral("universe"),
    QStringLiteral("space"), QStringLiteral("rhythm"), QStringLiteral("random")};
const QString kReplayGain = QStringLiteral("Playback/ReplayGain");
const QString kOutputDevice = QStringLiteral("Output/Device");
const QString kResume = QStringLiteral("Session/Resume");
const QString kStartPaused = QStringLiteral("Session/StartPaused");
// The entry as a file URI: a path's bytes, whatever they are, kept exactly
// in a text a person can read.
const QString kEntry = QStringLiteral("Session/Entry");
const QString kSeconds = QStringLiteral("Session/Position");
const QString kTrack = QStringLiteral("Session/Track");
const QString kEqualizerOn = QStringLiteral("Equalizer/Enabled");
const QString kPreamp = QStringLiteral("Equalizer/Preamp");
const QString kBands = QStringLiteral("Equalizer/Bands");
const QString kPreset = QStringLiteral("Equalizer/Preset");
const QString kPresets = QStringLiteral("EqualizerPresets");

// A gain in dB as the file holds it; nothing for one that is none, or
// beyond the equalizer's range.
std::optional<float> Decibels(const QString& text) {
    bool ok = false;
    const double db = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(db) || std::abs(db) > audio::kEqualizerRangeDb) return std::nullopt;
    return float(db);
}
// The ReplayGain modes by name, in the order of their numbers.
const std::array<QString, 3> kReplayGainNames = {QStringLiteral("off"), QStringLiteral("track"),
                                                 QStringLiteral("album")};

void write(const QString& path, const std::vector<std::pair<QString, QVariant>>& values) {
    QSettings settings(path, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.sync();
}

// "true" or "false" (in any case), else `fallback`.
bool flag(const QSettings& settings, const QString& key, bool fallback) {
    const QString text = settings.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return fallback;
}

QString flag_text(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<int> whole_number(const QSettings& settings, const QString& key) {
    bool ok = false;
    const int n = settings.value(key).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

SettingsFile::SettingsFile(const QString& playlist_path)
    : path_(QFileInfo(playlist_path).dir().filePath(QStringLiteral("Settings.ini"))) {}

PlayerSettings SettingsFile::load() const {
    PlayerSettings s;
    QSettings settings(path_, QSettings::IniFormat);
    const std::optional<int> volume = whole_number(settings, kVolume);
    if (volume && *volume >= 0 && *volume <= 100) s.volume = *volume;
    const QString mode = settings.value(kReplayGain).toString().trimmed().toLower();
    for (std::size_t i = 0; i < kReplayGainNames.size(); ++i)
        if (mode == kReplayGainNames[i]) s.replay_gain = DWORD(i);
    const QString scene = settings.value(kScene).toString().trimmed().toLower();
    for (std::size_t i = 0; i < kSceneNames.size(); ++i)
        if (scene == kSceneNames[i]) s.scene = int(i);
    s.repeat_all = flag(settings, kRepeatAll, s.repeat_all);
    s.repeat_one = flag(settings, kRepeatOne, s.repeat_one);
    s.shuffle = flag(settings, kShuffle, s.shuffle);
    s.output_device = settings.value(kOutputDevice).toString().trimmed();
    const std::optional<int> left = whole_number(settings, kLeft),
                             top = whole_number(settings, kTop);
    // Far beyond any desktop: the file was damaged.
    constexpr int kFar = 1 << 20;
    if (left && top && std::abs(*left) < kFar && std::abs(*top) < kFar)
        s.position = QPoint(*left, *top);
    s.resume = flag(settings, kResume, s.resume);
    s.start_paused = flag(settings, kStartPaused, s.start_paused);
    s.desktop_sound = flag(settings, kDesktopSound, s.desktop_sound);
    const QString entry = playlist::FilePathFromUri(settings.value(kEntry).toString().trimmed());
    bool ok = false;
    const double seconds = settings.value(kSeconds).toString().trimmed().toDouble(&ok);
    if (!entry.isEmpty()) {
        s.session_entry = entry;
        // A position that makes no sense: the entry from its start.
        if (ok && seconds > 0 && seconds < 1e9) s.session_seconds = seconds;
        bool track_ok = false;
        const qlonglong track = settings.value(kTrack).toString().trimmed().toLongLong(&track_ok);
        if (track_ok && track >= 0) s.session_track = track;
    }
    s.equalizer.enabled = flag(settings, kEqualizerOn, false);
    if (const auto preamp = Decibels(settings.value(kPreamp).toString()))
        s.equalizer.preamp_db = *preamp;
    // All ten gains or none: a list cut short says nothing of the bands.
    // (Written by hand without quotes, the file's list reads as a list.)
    const QStringList bands = settings.value(kBands).toStringList().join(u',').split(u',');
    std::array<float, audio::kEqualizerBands> gains{};
    bool all = bands.size() == audio::kEqualizerBands;
    for (int b = 0; all && b < audio::kEqualizerBands; ++b) {
        const auto db = Decibels(bands[b]);
        all = db.has_value();
        if (db) gains[std::size_t(b)] = *db;
    }
    if (all) s.equalizer.bands_db = gains;
    s.equalizer_preset = settings.value(kPreset).toString().trimmed();
    // Each preset kept as its name and "preamp,band,...": one that does not
    // read whole is left out.
    QSettings& readable = settings;
    const int count = readable.beginReadArray(kPresets);
    for (int i = 0; i < std::min(count, 1000); ++i) {
        readable.setArrayIndex(i);
        playback::EqualizerPreset preset;
        preset.name = readable.value(QStringLiteral("name")).toString().trimmed();
        const QStringList gains =
            readable.value(QStringLiteral("gains")).toStringList().join(u',').split(u',');
        bool whole = !preset.name.isEmpty() && gains.size() == audio::kEqualizerBands + 1;
        for (int g = 0; whole && g <= audio::kEqualizerBands; ++g) {
            const auto db = Decibels(gains[g]);
            whole = db.has_value();
            if (db) (g == 0 ? preset.preamp_db : preset.bands_db[std::size_t(g - 1)]) = *db;
        }
        if (whole) s.equalizer_presets.push_back(preset);
    }
    readable.endArray();
    return s;
}

bool ReachableOnScreens(QPoint top_left, QSize size, const QList<QRect>& screens) {
    // The strip along the top where a title bar is, and how much of it must
    // show: enough to take hold of and drag the window back.
    const QRect title(top_left, QSize(size.width(), 24));
    const int enough = std::min(size.width(), 100);
    for (const QRect& screen : screens) {
        const QRect shown = title.intersected(screen);
        if (shown.width() >= enough && shown.height() >= 8) return true;
    }
    return false;
}

void SettingsFile::saveVolume(int percent) const {
    write(path_, {{kVolume, percent}});
}

void SettingsFile::saveReplayGain(DWORD mode) const {
    if (mode < kReplayGainNames.size()) write(path_, {{kReplayGain, kReplayGainNames[mode]}});
}

void SettingsFile::saveScene(int scene) const {
    if (scene >= 0 && scene < kScenes) write(path_, {{kScene, kSceneNames[std::size_t(scene)]}});
}

void SettingsFile::savePlayModes(bool repeat_all, bool repeat_one, bool shuffle) const {
    write(path_, {{kRepeatAll, flag_text(repeat_all)},
                  {kRepeatOne, flag_text(repeat_one)},
                  {kShuffle, flag_text(shuffle)}});
}

void SettingsFile::saveOutputDevice(const QString& name) const {
    write(path_, {{kOutputDevice, name}});
}

void SettingsFile::saveResume(bool on) const {
    write(path_, {{kResume, flag_text(on)}});
}

void SettingsFile::saveStartPaused(bool on) const {
    write(path_, {{kStartPaused, flag_text(on)}});
}

void SettingsFile::saveDesktopSound(bool on) const {
    write(path_, {{kDesktopSound, flag_text(on)}});
}

void SettingsFile::saveSession(const QString& entry, double seconds, std::int64_t track) const {
    write(path_,
          {{kEntry, entry.isEmpty() ? QString() : QString::fromLatin1(playlist::FileUri(entry))},
           {kSeconds, QString::number(std::max(seconds, 0.0), 'f', 3)},
           {kTrack, track >= 0 && !entry.isEmpty() ? QString::number(track) : QString()}});
}

void SettingsFile::saveEqualizer(const audio::EqualizerSettings& equalizer,
                                 const QString& preset) const {
    QStringList bands;
    for (const float db : equalizer.bands_db)
        bands << QString::number(double(db), 'g', 4);
    write(path_, {{kEqualizerOn, flag_text(equalizer.enabled)},
                  {kPreamp, QString::number(double(equalizer.preamp_db), 'g', 4)},
                  {kBands, bands.join(u',')},
                  {kPreset, preset}});
}

void SettingsFile::saveEqualizerPresets(
    const std::vector<playback::EqualizerPreset>& presets) const {
    QSettings settings(path_, QSettings::IniFormat);
    settings.remove(kPresets);
    settings.beginWriteArray(kPresets, int(presets.size()));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        settings.setArrayIndex(int(i));
        QStringList gains{QString::number(double(presets[i].preamp_db), 'g', 4)};
        for (const float db : presets[i].bands_db)
            gains << QString::number(double(db), 'g', 4);
        settings.setValue(QStringLiteral("name"), presets[i].name);
        settings.setValue(QStringLiteral("gains"), gains.join(u','));
    }
    settings.endArray();
    settings.sync();
}

void SettingsFile::savePosition(QPoint top_left) const {
    write(path_, {{kLeft, top_left.x()}, {kTop, top_left.y()}});
}

} // namespace kelvari::backstage
