#include "playlist_find.h"

#include "playlist_line.h"

#include <algorithm>

namespace kelvari::playlist {
namespace {

// `text` with each character in its one case (Unicode's simple folding,
// which keeps the length), ASCII at once; a NUL, which names never hold but
// a hand-edited line might, becomes U+FFFD so it never matches the marks
// between names.
void AppendFolded(QString& out, QStringView text) {
    const qsizetype at = out.size();
    out.resize(at + text.size());
    QChar* o = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            o[i] = c == 0 ? QChar(QChar::ReplacementCharacter)
                          : QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            const char32_t folded =
                QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            o[i] = c;
            o[i + 1] = text[i + 1];
            if (QChar::requiresSurrogates(folded)) {
                o[i] = QChar::highSurrogate(folded);
                o[i + 1] = QChar::lowSurrogate(folded);
            }
            ++i;
        } else {
            o[i] = QChar(c).toCaseFolded();
        }
    }
}

// The name field of `line`, when it is an entry. Most lines hold no quotes
// and two bars: their name is what comes before the first.
bool NameOf(const QString& line, QStringView& name, Entry& parsed) {
    if (!line.contains(u'"')) {
        if (line.count(u'|') != 2) return false;
        name = QStringView(line).left(line.indexOf(u'|'));
        return true;
    }
    if (!ParseEntry(line, parsed)) return false;
    name = parsed.name;
    return true;
}

} // namespace

PlaylistFinder::PlaylistFinder(const QStringList& lines) {
    starts_.reserve(lines.size());
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 1;
    names_.reserve(length);
    for (const QString& line : lines) {
        starts_.push_back(names_.size());
        QStringView name;
        Entry parsed;
        if (NameOf(line, name, parsed)) AppendFolded(names_, name);
        names_ += QChar(0);
    }
}

qsizetype PlaylistFinder::lineAt(qsizetype offset) const {
    return qsizetype(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) -
           1;
}

qsizetype PlaylistFinder::find(const QString& text, qsizetype from, bool forward) const {
    QString typed = text;
    typed.remove(QChar(0));
    QString needle;
    AppendFolded(needle, typed);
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
