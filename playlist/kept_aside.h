// Entries whose file cannot be reached for now: its folder is missing or
// cannot be read (a USB drive not plugged in, a network share offline). They
// are not shown, so every row and index of the playlist behaves as if they
// were not there, but they are not lost either: they are kept aside, written
// back at their places among their neighbours at every save, and shown again
// at the first rebuild that finds their folder back.
//
// A kept entry remembers the shown entry it followed when it was set aside
// (its anchor). When that entry has been removed since, it follows the
// nearest entry before it that is still there, or goes first; when the anchor
// has moved, the kept entry moves with it.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kelvari::playlist {

class KeptAside {
public:
    // `shown` is what was shown after the split; `kept` is in list order,
    // each with the index in `shown` of the entry it followed (-1: first).
    struct Entry {
        int after;
        QString line;
    };

    // The whole playlist: `shown` with the kept entries back in their places.
    QStringList merged(const QStringList& shown) const { return merged(shown, nullptr); }
    // The same; `from_shown`, when given, says of each line whether it is one of `shown`.
    QStringList merged(const QStringList& shown, std::vector<char>* from_shown) const;
    // Takes over the entries of `lines` listed in `kept_at` (ascending indices
    // into `lines`), which leave `lines`; what stays is what is shown. Any
    // entries kept before are replaced.
    void split(QStringList& lines, const std::vector<qsizetype>& kept_at);
    const std::vector<Entry>& entries() const { return kept_; }
    bool empty() const { return kept_.empty(); }
    void clear();

private:
    QStringList shown_at_split_; // what was shown right after the last split
    std::vector<Entry> kept_;
};

} // namespace kelvari::playlist
