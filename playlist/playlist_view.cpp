#include "playlist_view.h"

#include "playlist_line.h"

#include <algorithm>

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

qsizetype ViewChange::follow(qsizetype i) const {
    qsizetype j = i - (std::lower_bound(left.begin(), left.end(), i) - left.begin());
    for (qsizetype r : returned) {
        if (r > j) break;
        ++j;
    }
    return j;
}

ViewChange RebuildPlaylistView(QStringList& lines, KeptAside& kept,
                               const std::function<FilePresence(const QString&)>& presence) {
    std::vector<char> from_shown;
    QStringList all = kept.merged(lines, &from_shown);
    // One look-up per entry, made as the lines are gone through: a list of a
    // hundred thousand entries needs no second list of their paths.
    const auto where_is = [&](const QString& line) {
        Entry entry;
        if (!ParseEntry(line, entry)) return FilePresence::Present; // not an entry: it stays
        return presence ? presence(entry.path) : LookUpFile(entry.path);
    };
    // Built anew rather than edited in place: removing lines one by one from
    // a long list would cost the square of its length.
    ViewChange change;
    QStringList staying;
    staying.reserve(all.size());
    std::vector<qsizetype> unreachable;
    qsizetype shown_index = -1; // of the line looked at, among `lines`
    qsizetype shown_now = 0;    // lines shown from now on, so far
    for (qsizetype i = 0; i < all.size(); ++i) {
        const bool was_shown = from_shown[std::size_t(i)];
        if (was_shown) ++shown_index;
        const FilePresence w = where_is(all[i]);
        if (w == FilePresence::Present && !was_shown) change.returned.push_back(shown_now);
        if (w == FilePresence::Present) ++shown_now;
        if (w != FilePresence::Present && was_shown) change.left.push_back(shown_index);
        if (w == FilePresence::Gone) continue;
        // Set aside lines stay in `staying` until the split takes them out.
        if (w == FilePresence::Unreachable) unreachable.push_back(staying.size());
        staying << std::move(all[i]);
    }
    kept.split(staying, unreachable);
    lines = std::move(staying);
    return change;
}

} // namespace kelvari::playlist
