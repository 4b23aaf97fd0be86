#include "playlist_view.h"

#include "playlist_line.h"

#include <QFileInfo>

namespace kelvari::playlist {

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

std::vector<GridRow> RebuildPlaylistView(QStringList& lines,
                                         const std::function<bool(const QString&)>& exists) {
    std::vector<GridRow> rows;
    for (qsizetype i = 0; i < lines.size();) {
        Entry entry;
        const bool valid = ParseEntry(lines[i], entry);
        if (valid && !exists(entry.path)) {
            lines.removeAt(i); // the next line moves into place i
            continue;
        }
        rows.push_back({QString::number(i + 1), valid ? entry.name : QString(),
                        valid ? entry.duration : QString()});
        ++i;
    }
    return rows;
}

} // namespace kelvari::playlist
