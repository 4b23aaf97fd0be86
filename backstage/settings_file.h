// The player's settings, kept in an INI file a person can read beside the
// playlist file (so a copy of the program with its own playlist has its own
// settings too). Each setting is written the moment it changes, so a player
// that is killed keeps them. A missing or damaged file, or a value that does
// not make sense, gives that setting's default, without a word.
#pragma once

#include <cstdint>

#include "audio_library.h"
#include "equalizer_presets.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace kelvari::backstage {

// The pictures as their radio buttons stand, from left to right.
inline constexpr int kScenes = 6; // "大海", "心之环", "神秘宇宙", "乐动空间", "色彩律动", "随机"

struct PlayerSettings {
    int volume = 100;                           // percent
    DWORD replay_gain = KELVARI_REPLAYGAIN_OFF; // KELVARI_REPLAYGAIN_*
    int scene = 0;                              // 0 .. kScenes - 1, the sea first
    bool repeat_all = false;
    bool repeat_one = false;
    bool shuffle = false;
    // The output device chosen (a sound server's node name); "": the
    // desktop's default.
    QString output_device;
    // The window's top left corner (its frame's) on the desktop; none: where
    // the desktop puts a new window.
    std::optional<QPoint> position;
    // Whether the player remembers where it was when it ends and starts
    // there, and whether a start comes up paused.
    bool resume = false;
    bool start_paused = false;
    // Whether the pictures follow what the desktop plays while the player
    // is idle.
    bool desktop_sound = false;
    // Where it was: the path of the entry that was playing ("" for none)
    // and the position heard in it.
    QString session_entry;
    double session_seconds = 0;
    // For a track of an album in one file: its first frame (CD frames); -1
    // for a whole file.
    std::int64_t session_track = -1;
    // The equalizer: on or off, its preamp and ten gains in dB, and the name
    // of the preset chosen ("" for none).
    audio::EqualizerSettings equalizer;
    QString equalizer_preset;
    // The user's own presets, in the order they were made.
    std::vector<playback::EqualizerPreset> equalizer_presets;
};

// Whether a window of `size` at `top_left` can be taken hold of on one of
// `screens` (their geometries): a good part of its top edge, where the title
// bar is, lies on one of them.
bool ReachableOnScreens(QPoint top_left, QSize size, const QList<QRect>& screens);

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
    void saveScene(int scene) const;
    void savePlayModes(bool repeat_all, bool repeat_one, bool shuffle) const;
    void savePosition(QPoint top_left) const;
    void saveOutputDevice(const QString& name) const;
    void saveResume(bool on) const;
    void saveStartPaused(bool on) const;
    void saveDesktopSound(bool on) const;
    // `entry` "" for none.
    void saveSession(const QString& entry, double seconds, std::int64_t track = -1) const;
    void saveEqualizer(const audio::EqualizerSettings& equalizer, const QString& preset) const;
    void saveEqualizerPresets(const std::vector<playback::EqualizerPreset>& presets) const;

private:
    QString path_;
};

} // namespace kelvari::backstage
