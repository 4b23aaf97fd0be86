#include "playlist_view.h"

#include "playlist_line.h"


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

GridRow RowOf(const QStringList& lines, qsizetype i) {
    Entry entry;
    if (!ParseEntry(lines[i], entry)) return {QString::number(i + 1), {}, {}};
    return {QString::number(i + 1), cell_text(entry.name), cell_text(entry.duration)};
}

void RebuildPlaylistView(QStringList& lines, KeptAside& kept,
                         const std::function<FilePresence(const QString&)>& presence) {
    QStringList all = kept.merged(lines);
    // Which lines are entries, and their files, asked about all at once.
    std::vector<char> entry_at(std::size_t(all.size()), 0);
    QStringList paths;
    for (qsizetype i = 0; i < all.size(); ++i) {
        Entry entry;
        if (!ParseEntry(all[i], entry)) continue;
        entry_at[std::size_t(i)] = 1;
        paths << entry.path;
    }
    std::vector<FilePresence> where;
    if (presence) {
        for (const QString& path : paths)
            where.push_back(presence(path));
    } else {
        where = LookUpFiles(paths);
    }
    // Built anew rather than edited in place: removing lines one by one from
    // a long list would cost the square of its length.
    QStringList staying;
    staying.reserve(all.size());
    std::vector<qsizetype> unreachable;
    std::size_t k = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (entry_at[std::size_t(i)]) {
            const FilePresence w = where[k++];
            if (w == FilePresence::Gone) continue;
            if (w == FilePresence::Unreachable) unreachable.push_back(staying.size());
        }
        staying << std::move(all[i]);
    }
    kept.split(staying, unreachable);
    lines = std::move(staying);
}

} // namespace kelvari::playlist
