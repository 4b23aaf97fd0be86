// The player's settings, kept in an INI file a person can read beside the
// playlist file (so a copy of the program with its own playlist has its own
// settings too). Each setting is written the moment it changes, so a player
// that is killed keeps them. A missing or damaged file, or a value that does
// not make sense, gives that setting's default, without a word.
#pragma once

#include "audio_library.h"

#include <QString>

namespace kelvari::app {

struct PlayerSettings {
    int volume = 100;                           // percent
    DWORD replay_gain = KELVARI_REPLAYGAIN_OFF; // KELVARI_REPLAYGAIN_*
};

class SettingsFile {
public:
    // The settings that go with the playlist file `playlist_path`.
    explicit SettingsFile(const QString& playlist_path);
    const QString& path() const { return path_; }

    PlayerSettings load() const;
    // Write one setting through to the file. A file that cannot be written
    // (a read-only folder) leaves the setting for this run only.
    void saveVolume(int percent) const;
    void saveReplayGain(DWORD mode) const;

private:
    QString path_;
};

} // namespace kelvari::app
