#include "playlist_find.h"

#include "playlist_line.h"

#include <algorithm>

namespace kelvari::playlist {

PlaylistFinder::PlaylistFinder(const QStringList& lines) {
    starts_.reserve(lines.size());
    for (const QString& line : lines) {
        starts_.push_back(names_.size());
        Entry entry;
        if (ParseEntry(line, entry)) names_ += entry.name.toCaseFolded().remove(QChar(0));
        names_ += QChar(0);
    }
}

qsizetype PlaylistFinder::lineAt(qsizetype offset) const {
    return qsizetype(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) -
           1;
}

qsizetype PlaylistFinder::find(const QString& text, qsizetype from, bool forward) const {
    const QString needle = text.toCaseFolded().remove(QChar(0));
    if (needle.isEmpty() || starts_.empty()) return -1;
    // Past either end, the look starts again from the other.
    if (from < 0 || from >= size()) from = forward ? 0 : size() - 1;
    qsizetype at = -1;
    if (forward) {
        at = names_.indexOf(needle, starts_[from]);
        if (at < 0) at = names_.indexOf(needle);
    } else {
        // The last match that starts within line `from` or before it.
        const qsizetype end = from + 1 < size() ? starts_[from + 1] - 1 : names_.size() - 1;
        at = names_.lastIndexOf(needle, end);
        if (at < 0) at = names_.lastIndexOf(needle);
    }
    return at < 0 ? -1 : lineAt(at);
}

} // namespace kelvari::playlist
