// The playlist put in another order: by name, by path or by duration, or
// turned round. An order is worked out as a permutation, so the window can
// follow the playing entry and the selected one to their new places.
#pragma once

#include <QLocale>
#include <QStringList>

#include <vector>

namespace kelvari::playlist {

enum class SortKey { Name, Path, Duration };

// The order of `lines` sorted by `key`: element j is the index in `lines` of
// the line that goes to place j. Names and paths are compared as a person
// reads them in `locale` (case aside, "2" before "10"); a path folder by
// folder, so a folder's files stay together. Unknown durations go after the
// known ones. Ties keep the order they had, and lines that are not entries
// go to the end in theirs.
std::vector<qsizetype> SortedOrder(const QStringList& lines, SortKey key,
                                   const QLocale& locale = QLocale());
// The order that turns `lines` round.
std::vector<qsizetype> ReversedOrder(qsizetype size);

// `lines` in `order`.
QStringList Reordered(const QStringList& lines, const std::vector<qsizetype>& order);
// Where each index of the lines before stands after: the inverse of `order`.
std::vector<qsizetype> NewPlaces(const std::vector<qsizetype>& order);

} // namespace kelvari::playlist
