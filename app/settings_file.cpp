#include "settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <array>

namespace kelvari::app {
namespace {

const QString kVolume = QStringLiteral("Playback/Volume");
const QString kReplayGain = QStringLiteral("Playback/ReplayGain");
// The ReplayGain modes by name, in the order of their numbers.
const std::array<QString, 3> kReplayGainNames = {QStringLiteral("off"), QStringLiteral("track"),
                                                 QStringLiteral("album")};

void write(const QString& path, const QString& key, const QVariant& value) {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

} // namespace

SettingsFile::SettingsFile(const QString& playlist_path)
    : path_(QFileInfo(playlist_path).dir().filePath(QStringLiteral("Settings.ini"))) {}

PlayerSettings SettingsFile::load() const {
    PlayerSettings s;
    const QSettings settings(path_, QSettings::IniFormat);
    bool ok = false;
    const int volume = settings.value(kVolume).toInt(&ok);
    if (ok && volume >= 0 && volume <= 100) s.volume = volume;
    const QString mode = settings.value(kReplayGain).toString().trimmed().toLower();
    for (std::size_t i = 0; i < kReplayGainNames.size(); ++i)
        if (mode == kReplayGainNames[i]) s.replay_gain = DWORD(i);
    return s;
}

void SettingsFile::saveVolume(int percent) const {
    write(path_, kVolume, percent);
}

void SettingsFile::saveReplayGain(DWORD mode) const {
    if (mode < kReplayGainNames.size()) write(path_, kReplayGain, kReplayGainNames[mode]);
}

} // namespace kelvari::app
