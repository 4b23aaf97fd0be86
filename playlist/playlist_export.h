// The playlist written out for other players: an extended M3U in UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvari::playlist {

// `lines` (the playlist's own lines) as the text of an M3U8 file that will
// lie in `folder`: "#EXTM3U", then for each entry "#EXTINF:" with its seconds
// (-1 when its duration is not known) and its name, and its path on a line of
// its own, relative to `folder` when it lies below it. Names and paths keep
// their bytes, whatever they are. Lines that are not entries are left out.
QByteArray MakeM3u8(const QStringList& lines, const QString& folder);

// Writes `lines` as that file at `path` (its folder taken from the path),
// whole or not at all. The reason when it could not; empty when written.
QString ExportPlaylistFile(const QString& path, const QStringList& lines);

} // namespace kelvari::playlist
