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

std::vector<GridRow>
RebuildPlaylistView(QStringList& lines, KeptAside& kept,
                    const std::function<FilePresence(const QString&)>& presence) {
    QStringList all = kept.merged(lines);
    // Built anew rather than edited in place: removing lines one by one from
    // a long list would cost the square of its length.
    QStringList staying;
    staying.reserve(all.size());
    std::vector<qsizetype> unreachable;
    for (QString& line : all) {
        Entry entry;
        if (ParseEntry(line, entry)) {
            const FilePresence where = presence(entry.path);
            if (where == FilePresence::Gone) continue;
            if (where == FilePresence::Unreachable) unreachable.push_back(staying.size());
        }
        staying << std::move(line);
    }
    kept.split(staying, unreachable);
    lines = std::move(staying);

    std::vector<GridRow> rows;
    rows.reserve(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Entry entry;
        const bool valid = ParseEntry(lines[i], entry);
        rows.push_back({QString::number(i + 1), valid ? cell_text(entry.name) : QString(),
                        valid ? cell_text(entry.duration) : QString()});
    }
    return rows;
}

} // namespace kelvari::playlist
