// Playlist files that other players made (M3U and M3U8, PLS, XSPF) and cue
// sheets, read for the audio files they list, so that one given to the add
// adds those.
#pragma once

#include "cue_import.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace kelvari::playlist {

// Whether `name` ends in .m3u, .m3u8, .pls or .xspf, in any letter case.
bool HasPlaylistExtension(const QString& name);

struct ImportedPaths {
    // What the add goes on with: the paths given, each playlist among them
    // replaced by the local files it lists, in its order (in the file
    // system's own bytes, relative ones taken from the playlist's folder).
    std::vector<std::string> paths;
    // For each of `paths`, the track of an album it stands for when a cue
    // sheet listed it (the path being its audio file); empty for a file.
    std::vector<std::optional<SheetTrack>> tracks;
    // Entries of other schemes (http and the like), left out.
    int not_local = 0;
    // Playlists that could not be read whole (binary, cut short, XML that
    // does not parse): what could be read of them is in `paths`.
    std::vector<std::string> damaged;
};

// `paths` with every playlist file among them read in its place, and every
// playlist such a file lists read in its place in turn. Each playlist is read
// once at most: one that lists itself, or two that list each other, end. A
// playlist that cannot be opened stays in `paths`, for the add to count with
// the files it cannot open. M3U text that is not UTF-8 is read as GB18030,
// unless only its bytes as they stand name a file. Stops early, with what it
// has, once `cancel` is set.
ImportedPaths ExpandPlaylists(const std::vector<std::string>& paths,
                              const std::atomic<bool>* cancel = nullptr);

} // namespace kelvari::playlist
