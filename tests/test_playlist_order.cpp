// The playlist sorted and turned round, and an entry found by part of its name.
#include "playlist_find.h"
#include "playlist_line.h"
#include "playlist_order.h"

#include <gtest/gtest.h>

#include <vector>

using kelvari::playlist::MakePlaylistLine;
using kelvari::playlist::PlaylistFinder;
using kelvari::playlist::SortKey;

namespace {

QString line(const char* path, const char* duration = "00:03") {
    const QString p = QString::fromUtf8(path);
    return MakePlaylistLine(kelvari::playlist::FileNameOf(p), QString::fromLatin1(duration), p);
}

TEST(PlaylistOrder, SortsAsAPersonReads) {
    const QString junk = QStringLiteral("not an entry");
    const struct {
        const char* what;
        SortKey key;
        QStringList lines;
        std::vector<qsizetype> order;
    } cases[] = {
        {"names: case aside, 2 before 10, not-entries last in their order",
         SortKey::Name,
         {line("/m/b 10.mp3"), junk, line("/m/B 2.mp3"), line("/n/a.mp3"), junk},
         {3, 2, 0, 1, 4}},
        {"equal names keep their order",
         SortKey::Name,
         {line("/y/a.mp3"), line("/x/a.mp3"), line("/w/A.mp3")},
         {0, 1, 2}},
        // As one string "a/z" would go after "ab/c" and split the folder a.
        {"paths: folder by folder, the files of one folder together",
         SortKey::Path,
         {line("/m/a/z.mp3"), line("/m/ab/c.mp3"), line("/m/a/b.mp3"), line("/m/Disc 10/1.mp3"),
          line("/m/Disc 2/1.mp3")},
         {2, 0, 1, 4, 3}},
        {"paths: the tracks of an album in one file in their order on it",
         SortKey::Path,
         {kelvari::playlist::MakeTrackLine("B", "01:00", "/m/album.flac", {2, 4500, -1, {}, {}}),
          line("/m/z.mp3"),
          kelvari::playlist::MakeTrackLine("A", "01:00", "/m/album.flac", {1, 0, 4500, {}, {}})},
         {2, 0, 1}},
        {"durations: unknown last, ties in their order",
         SortKey::Duration,
         {line("/a", "05:00"), line("/b", "--:--"), line("/c", "1:00:00"), line("/d", "00:30"),
          line("/e", "00:30"), line("/f", "")},
         {3, 4, 0, 2, 1, 5}},
        {"an empty list", SortKey::Name, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvari::playlist::SortedOrder(c.lines, c.key, QLocale(QLocale::English)),
                  c.order)
            << c.what;
    }
}

TEST(PlaylistOrder, AnOrderAndItsNewPlacesAreInverse) {
    const QStringList lines = {line("/c"), line("/a"), line("/b")};
    const auto order = kelvari::playlist::SortedOrder(lines, SortKey::Path);
    EXPECT_EQ(kelvari::playlist::Reordered(lines, order),
              (QStringList{line("/a"), line("/b"), line("/c")}));
    // The entry at index 0 before (/c) is at index 2 after.
    EXPECT_EQ(kelvari::playlist::NewPlaces(order), (std::vector<qsizetype>{2, 0, 1}));
    EXPECT_EQ(kelvari::playlist::ReversedOrder(3), (std::vector<qsizetype>{2, 1, 0}));
    EXPECT_EQ(kelvari::playlist::Reordered(lines, kelvari::playlist::ReversedOrder(3)),
              (QStringList{line("/b"), line("/a"), line("/c")}));
}

TEST(PlaylistFind, FindsByPartOfTheNameFromWhereItIsAndGoesRound) {
    const PlaylistFinder finder({line("/m/Alpha.mp3"), line("/m/beta.MP3"),
                                 line("/alpha/Gamma ALPHA.ogg"), QStringLiteral("junk alpha"),
                                 line("/m/最后一首.wav"), line("/m/ÄRGER Σίσυφος.flac"),
                                 line("/m/a|b \"c\".mp3")});
    const struct {
        const char* text;
        qsizetype from;
        bool forward;
        qsizetype found;
    } cases[] = {
        {"alpha", 0, true, 0},
        {"ALPHA", 1, true, 2},  // case aside; the folder's name is not the entry's
        {"alpha", 3, true, 0},  // on from the top past the last
        {"alpha", 9, true, 0},  // from past the end
        {"alpha", 1, false, 0}, // back
        {"alpha", 0, false, 0}, // at or before
        {"beta", 0, false, 1},  // back round from the bottom
        {"alpha", -1, false, 2},
        {"最后", 0, true, 4},
        {"ärger σίσυφ", 0, true, 5}, // beyond ASCII too
        {"a|b \"c", 0, true, 6},     // a name written quoted
        {"alpha", 4, true, 0},
        {"mp3gamma", 0, true, -1}, // never across two names
        {"junk", 0, true, -1},     // a line that is no entry has no name
        {"", 0, true, -1},
        {"omega", 0, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finder.find(QString::fromUtf8(c.text), c.from, c.forward), c.found)
            << c.text << " from " << c.from << (c.forward ? " on" : " back");
    EXPECT_EQ(PlaylistFinder({}).find(QStringLiteral("a"), 0), -1);
}

} // namespace
