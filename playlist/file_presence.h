// Whether the files a playlist names are there, as every rebuild of its view
// asks for each entry. A file that is gone is dropped from the list; one whose
// folder cannot be reached for now (a drive not plugged in, a share offline)
// may come back, and is kept aside.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kelvari::playlist {

enum class FilePresence {
    Present,     // the file is there (links followed)
    Gone,        // its folder is there and readable, the file is not: it was deleted or renamed
    Unreachable, // its folder is missing or cannot be read: it may come back
};

// A file is at `path` (links followed).
bool FileExists(const QString& path);

FilePresence LookUpFile(const QString& path);

// The same for many files at once, with the same answers. A folder that many
// of them share is read once rather than asked about each file: on a long
// list that is a few calls where a look-up each would be tens of thousands.
std::vector<FilePresence> LookUpFiles(const QStringList& paths);

} // namespace kelvari::playlist
