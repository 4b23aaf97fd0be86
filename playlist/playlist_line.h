// One playlist entry as a line of text: file name, duration text and full path
// joined by "|".
#pragma once

#include <QString>
#include <QStringList>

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

// The three fields of a usable entry.
struct Entry {
    QString name;
    QString duration;
    QString path;
};
// Whether `line` splits into exactly three fields, and those fields.
bool ParseEntry(const QString& line, Entry& entry);

} // namespace kelvari::playlist
