// Whether the files a playlist names are there, as every rebuild of its view
// asks for each entry. A file that is gone is dropped from the list; one whose
// folder cannot be reached for now (a drive not plugged in, a share offline)
// may come back, and is kept aside.
#pragma once

#include <QString>

namespace kelvari::playlist {

enum class FilePresence {
    Present,     // the file is there (links followed)
    Gone,        // its folder is there, readable and not empty, the file is not: it was
                 // deleted or renamed
    Unreachable, // its folder is missing, cannot be read or is empty (the mount point of
                 // a drive not mounted): it may come back
};

// A file is at `path` (links followed).
bool FileExists(const QString& path);

FilePresence LookUpFile(const QString& path);

} // namespace kelvari::playlist
