#include "playlist_order.h"

#include "duration_text.h"
#include "playlist_line.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace kelvari::playlist {
namespace {

QCollator ReadersCollator(const QLocale& locale) {
    // The C locale's collator compares code points, "B" before "a": a
    // person reading names still expects the order of a dictionary.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Each distinct text's rank among all of them as the collator orders them:
// texts that compare equal share a rank. Ranking the distinct texts once is
// what keeps a sort of a hundred thousand lines quick: comparing two lines
// is then comparing numbers.
class Ranks {
public:
    int add(const QString& text) {
        const auto known = ids_.constFind(text);
        if (known != ids_.cend()) return known.value();
        const int id = int(texts_.size());
        ids_.insert(text, id);
        texts_.push_back(text);
        return id;
    }
    // Once every text is added: the rank of each id.
    std::vector<int> ranked(const QCollator& collator) const {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts_.size());
        for (const QString& text : texts_)
            keys.push_back(collator.sortKey(text));
        std::vector<int> by_rank(texts_.size());
        std::iota(by_rank.begin(), by_rank.end(), 0);
        std::sort(by_rank.begin(), by_rank.end(),
                  [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<int> rank(texts_.size());
        int r = 0;
        for (std::size_t i = 0; i < by_rank.size(); ++i) {
            if (i > 0 && keys[by_rank[i - 1]].compare(keys[by_rank[i]]) != 0) ++r;
            rank[by_rank[i]] = r;
        }
        return rank;
    }

private:
    QHash<QString, int> ids_;
    std::vector<QString> texts_;
};

} // namespace

std::vector<qsizetype> SortedOrder(const QStringList& lines, SortKey key, const QLocale& locale) {
    // Each line's key as a row of numbers compared in turn; an empty row
    // marks a line that is not an entry.
    std::vector<std::vector<int>> keys(lines.size());
    std::vector<std::vector<int>> ids(lines.size());
    std::vector<int> track_start(std::size_t(lines.size()), -1);
    Ranks ranks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Entry entry;
        if (!ParseEntry(lines[i], entry)) continue;
        std::vector<int>& id = ids[i];
        if (key == SortKey::Path) {
            for (const QString& part : entry.path.split(u'/', Qt::SkipEmptyParts))
                id.push_back(ranks.add(part));
            // The tracks of an album in one file, in their order on it.
            if (entry.track)
                track_start[std::size_t(i)] =
                    int(std::min<std::int64_t>(entry.track->start, INT32_MAX));
        } else {
            id.push_back(ranks.add(entry.name));
        }
        if (key == SortKey::Duration) {
            const std::int64_t seconds = StrToDuration(entry.duration);
            // Unknown durations after every known one.
            keys[i].push_back(seconds < 0 ? 1 : 0);
            keys[i].push_back(int(std::clamp<std::int64_t>(seconds, 0, INT32_MAX)));
        }
    }
    const std::vector<int> rank = ranks.ranked(ReadersCollator(locale));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ids[i].empty() && keys[i].empty()) continue;
        // A path's folders come first, and of two paths the one that ends
        // sooner (a file beside a folder) before the longer.
        for (const int id : ids[i])
            keys[i].push_back(rank[id] + 1);
        if (track_start[std::size_t(i)] >= 0) keys[i].push_back(track_start[std::size_t(i)]);
    }

    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const bool a_entry = !keys[a].empty(), b_entry = !keys[b].empty();
        if (a_entry != b_entry) return a_entry;
        return keys[a] < keys[b];
    });
    return order;
}

std::vector<qsizetype> ReversedOrder(qsizetype size) {
    std::vector<qsizetype> order(size);
    std::iota(order.rbegin(), order.rend(), 0);
    return order;
}

QStringList Reordered(const QStringList& lines, const std::vector<qsizetype>& order) {
    QStringList out;
    out.reserve(lines.size());
    for (const qsizetype i : order)
        out.push_back(lines[i]);
    return out;
}

std::vector<qsizetype> NewPlaces(const std::vector<qsizetype>& order) {
    std::vector<qsizetype> place(order.size());
    for (std::size_t j = 0; j < order.size(); ++j)
        place[order[j]] = qsizetype(j);
    return place;
}

} // namespace kelvari::playlist
