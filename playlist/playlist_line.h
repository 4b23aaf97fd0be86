// One playlist entry as a line of text: file name, duration text and full path
// joined by "|".
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kelvari::playlist {

// Splits at "|" alone: spaces belong to the field, adjacent bars give an empty
// field, a bar at the end gives an empty last field, an empty line gives no
// fields. A field that starts with a double quote runs to its closing quote,
// the quotes removed and a doubled quote read as one.
QStringList SplitPlaylistLine(const QString& line);

// The line for an entry. A field holding "|" or a double quote (possible in
// Linux file names) is written quoted, so it reads back whole.
QString MakePlaylistLine(const QString& name, const QString& duration, const QString& path);

// The file name of a path: the text after its last "/".
QString FileNameOf(const QString& path);

// Where an entry's track lies in its file, for one track of an album kept
// in one file (a cue sheet's). Such an entry's line has three fields more:
// "cue:" with the track's number, its first frame and the frame after its
// last (empty: the file's end), in CD frames of 1/75 second from the file's
// start; then the track's performer and the album's title. A player that
// reads only three fields keeps the line and shows nothing of it.
struct TrackRange {
    int number = 0;
    std::int64_t start = 0;
    std::int64_t end = -1;
    QString performer;
    QString album;
    bool operator==(const TrackRange&) const = default;
};

// The fields of a usable entry.
struct Entry {
    QString name;
    QString duration;
    QString path; // the audio file's, for a track of an album too
    std::optional<TrackRange> track;
};
// Whether `line` is an entry (three fields, or the six of a track of an
// album), and its fields.
bool ParseEntry(const QString& line, Entry& entry);

// The line of a track of an album.
QString MakeTrackLine(const QString& name, const QString& duration, const QString& path,
                      const TrackRange& track);
// The line of any entry.
QString MakeEntryLine(const Entry& entry);

} // namespace kelvari::playlist
