#include "playlist_view.h"

#include "playlist_line.h"

#include "lossless_text.h"

#include <sys/stat.h>

namespace kelvari::playlist {

namespace {
// A cell shows at most this many characters: more than any file name can hold
// (255 bytes), and laying out a line of a megabyte would stall the window.
constexpr qsizetype kCellCharacters = 256;

QString cell_text(const QString& field) {
    if (field.size() <= kCellCharacters) return field;
    return field.left(kCellCharacters) + QChar(0x2026); // an ellipsis marks the cut
}
} // namespace

bool FileExists(const QString& path) {
    // stat() follows links, as the check must.
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0;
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
        rows.push_back({QString::number(i + 1), valid ? cell_text(entry.name) : QString(),
                        valid ? cell_text(entry.duration) : QString()});
        ++i;
    }
    return rows;
}

} // namespace kelvari::playlist
