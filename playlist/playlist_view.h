// What the playlist view shows of the playlist's lines: row r (counted from
// 1, the header being row 0) always stands for line r - 1.
#pragma once

#include "file_presence.h"
#include "kept_aside.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kelvari::playlist {

struct GridRow {
    QString number; // "1", "2", ...
    QString name;
    QString duration;
};

// What the view shows for `lines[i]`. A line that is not an entry (not three
// fields, only from a hand-edited file) keeps its place and number with empty
// cells. A field too long for a cell is shown cut, with an ellipsis; the line
// itself stays whole.
GridRow RowOf(const QStringList& lines, qsizetype i);

// What a rebuild changed in what is shown.
struct ViewChange {
    // Indices into the lines as they were of those no longer shown (their
    // file gone, or set aside), ascending.
    std::vector<qsizetype> left;
    // Indices into the lines as they are now of those shown again (entries
    // kept aside before whose folder is back), ascending.
    std::vector<qsizetype> returned;
    bool changed() const { return !returned.empty() || !left.empty(); }
    // Where line `i` of the lines as they were stands now; a line no longer
    // shown gives way to the next one that still is.
    qsizetype follow(qsizetype i) const;
};

// Before the view is rebuilt: puts the entries kept aside back among `lines`,
// then drops every entry whose file is gone and sets aside again those whose
// file cannot be reached for now (`kept`). `presence` says where a file
// stands; without it, the disk is asked (LookUpFile).
ViewChange RebuildPlaylistView(QStringList& lines, KeptAside& kept,
                               const std::function<FilePresence(const QString&)>& presence = {});

} // namespace kelvari::playlist
