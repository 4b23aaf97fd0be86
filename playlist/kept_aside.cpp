#include "kept_aside.h"

#include <QHash>

namespace kelvari::playlist {

QStringList KeptAside::merged(const QStringList& shown, std::vector<char>* from_shown) const {
    if (from_shown) from_shown->assign(std::size_t(shown.size()), 1);
    if (kept_.empty()) return shown;
    // Where each line of the list now stands (its first place).
    QHash<QString, qsizetype> place;
    place.reserve(shown.size());
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        place.insert(shown[i], i);
    // Each kept entry goes after its anchor, or after the nearest entry before
    // the anchor (as shown at the split) that is still listed.
    std::vector<std::vector<const QString*>> after(std::size_t(shown.size()) + 1);
    qsizetype last_split = -1; // entries of shown_at_split_ looked at so far
    qsizetype nearest = -1;    // place now of the nearest one still listed; -1: first
    for (const Entry& e : kept_) {
        for (; last_split < e.after; ++last_split) {
            const auto it = place.constFind(shown_at_split_[last_split + 1]);
            if (it != place.constEnd()) nearest = *it;
        }
        after[std::size_t(nearest + 1)].push_back(&e.line);
    }
    QStringList all;
    all.reserve(shown.size() + qsizetype(kept_.size()));
    if (from_shown) {
        from_shown->clear();
        from_shown->reserve(std::size_t(all.capacity()));
    }
    const auto add = [&](const QString& line, bool shown_line) {
        all << line;
        if (from_shown) from_shown->push_back(shown_line);
    };
    for (const QString* line : after[0])
        add(*line, false);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        add(shown[i], true);
        for (const QString* line : after[std::size_t(i + 1)])
            add(*line, false);
    }
    return all;
}

void KeptAside::split(QStringList& lines, const std::vector<qsizetype>& kept_at) {
    kept_.clear();
    if (kept_at.empty()) {
        shown_at_split_ = lines;
        return;
    }
    QStringList shown;
    shown.reserve(lines.size() - qsizetype(kept_at.size()));
    std::size_t k = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (k < kept_at.size() && kept_at[k] == i) {
            kept_.push_back({int(shown.size()) - 1, lines[i]});
            ++k;
        } else {
            shown << lines[i];
        }
    }
    lines = shown;
    shown_at_split_ = std::move(shown);
}

void KeptAside::clear() {
    kept_.clear();
    shown_at_split_.clear();
}

} // namespace kelvari::playlist
