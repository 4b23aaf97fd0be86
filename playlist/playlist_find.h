// Finding an entry by a piece of its name, as a person types it: every
// keystroke looks through the whole list, so the names are folded to one
// case and laid end to end once, and each look is one search of that text.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kelvari::playlist {

class PlaylistFinder {
public:
    // The names of `lines` as they are now; lines that are not entries have none.
    explicit PlaylistFinder(const QStringList& lines);

    // The index of the first line from `from` on whose name holds `text`,
    // case aside, going on from the top after the last line; with `forward`
    // false, the nearest at or before `from`, going round from the bottom.
    // -1 when no name holds it, or `text` is empty.
    qsizetype find(const QString& text, qsizetype from, bool forward = true) const;
    qsizetype size() const { return qsizetype(starts_.size()); }

private:
    qsizetype lineAt(qsizetype offset) const;
    // Every name folded, each followed by a NUL, which no name or typed
    // text holds, so a match never runs from one name into the next.
    QString names_;
    std::vector<qsizetype> starts_; // where each line's name begins in names_
};

} // namespace kelvari::playlist
