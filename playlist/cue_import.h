// A cue sheet given to the add: the tracks it lists, each in the audio file
// found beside the sheet for it.
#pragma once

#include "cue_sheet.h"
#include "playlist_line.h"

#include <QString>

#include <string>
#include <vector>

namespace kelvari::playlist {

// The audio file that `file` of a sheet in `folder` names, in the file
// system's own bytes: the name as the sheet holds it, or its text as
// UTF-8, or else the one file in the folder whose name differs from it only
// in letter case or in its extension (a sheet written for "album.wav" beside
// the "album.flac" it was re-encoded to). A name with a folder in it (a
// Windows path, say) is looked for by its last part. Empty when none is
// there.
std::string FindCueAudio(const std::string& folder, const CueFile& file);

struct SheetTrack {
    std::string audio; // the audio file, in the file system's bytes; empty: not found
    QString name;      // the track's title, or "音轨 NN"
    TrackRange range;
};

// The tracks of `sheet`, read from a file in `folder`, in its order.
std::vector<SheetTrack> TracksOf(const CueSheet& sheet, const std::string& folder);
// One track of `sheet`, its audio file left to find.
SheetTrack TrackOf(const CueSheet& sheet, const CueTrack& track);

// The name of a track the sheet gives no title: "音轨 01".
QString UntitledTrackName(int number);

} // namespace kelvari::playlist
