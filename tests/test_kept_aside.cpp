// Entries whose folder is away (a drive not plugged in, a share offline) are
// hidden but never lost: a table of playlists, edits and folders coming and
// going, against what is shown and what the file holds after each save.
#include "kept_aside.h"
#include "playlist_view.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvari::playlist;

namespace {

QString line(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1) + "|00:01|" + path;
}

QStringList lines(std::initializer_list<const char*> paths) {
    QStringList out;
    for (const char* p : paths)
        out << line(QString::fromLatin1(p));
    return out;
}

// The window's cycle without the window: an edit changes what is shown, the
// save writes the shown list with the kept entries in their places, and the
// rebuild reads the list back against the folders of the moment.
struct Playlist {
    QStringList shown;
    KeptAside kept;
    std::map<QString, FilePresence> away; // paths not Present; the rest are there
    QStringList file;

    void rebuild() {
        RebuildPlaylistView(shown, kept, [this](const QString& path) {
            const auto it = away.find(path);
            return it == away.end() ? FilePresence::Present : it->second;
        });
    }
    void save() { file = kept.merged(shown); }
};

struct Step {
    const char* what;
    std::function<void(Playlist&)> change; // an edit of `shown`, or folders coming and going
    QStringList shown;                     // after the save and rebuild that follow
    QStringList file;
};

void remove(Playlist& p, const char* path) {
    p.shown.removeAll(line(QString::fromLatin1(path)));
}

TEST(KeptAside, EntriesOfAFolderThatIsAwayAreKeptInTheirPlaces) {
    const auto usb_away = [](Playlist& p) {
        for (const char* path : {"/usb/b", "/usb/x", "/usb/y"})
            p.away[QString::fromLatin1(path)] = FilePresence::Unreachable;
    };
    const struct {
        const char* name;
        QStringList file;
        std::function<void(Playlist&)> folders;
        QStringList shown_at_start;
        std::vector<Step> steps;
    } cases[] = {
        {"the folder is missing: the neighbour's removal keeps it",
         lines({"/a", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/c"}),
         {{"remove a", [](Playlist& p) { remove(p, "/a"); }, lines({"/c"}),
           lines({"/usb/b", "/c"})}}},
        {"the folder is there, the file is gone: dropped as before",
         lines({"/a", "/music/b", "/c"}),
         [](Playlist& p) { p.away[QStringLiteral("/music/b")] = FilePresence::Gone; },
         lines({"/a", "/c"}),
         {{"remove a", [](Playlist& p) { remove(p, "/a"); }, lines({"/c"}), lines({"/c"})}}},
        {"kept entries in a row keep their order, at the start too",
         lines({"/usb/x", "/usb/y", "/a", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/c"}),
         {{"append d", [](Playlist& p) { p.shown << line("/d"); }, lines({"/a", "/c", "/d"}),
           lines({"/usb/x", "/usb/y", "/a", "/usb/b", "/c", "/d"})}}},
        {"a moved neighbour takes the kept entry along",
         lines({"/a", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/c"}),
         {{"move a down", [](Playlist& p) { p.shown.swapItemsAt(0, 1); }, lines({"/c", "/a"}),
           lines({"/c", "/a", "/usb/b"})}}},
        {"removed neighbours: it follows the nearest one left",
         lines({"/a", "/b", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/b", "/c"}),
         {{"remove b", [](Playlist& p) { remove(p, "/b"); }, lines({"/a", "/c"}),
           lines({"/a", "/usb/b", "/c"})},
          {"remove a", [](Playlist& p) { remove(p, "/a"); }, lines({"/c"}),
           lines({"/usb/b", "/c"})}}},
        {"the drive comes back between two edits",
         lines({"/a", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/c"}),
         {{"move c up", [](Playlist& p) { p.shown.swapItemsAt(0, 1); }, lines({"/c", "/a"}),
           lines({"/c", "/a", "/usb/b"})},
          {"plug the drive in, append d",
           [](Playlist& p) {
               p.away.clear();
               p.shown << line("/d");
           },
           lines({"/c", "/a", "/usb/b", "/d"}), lines({"/c", "/a", "/usb/b", "/d"})}}},
        {"a kept entry whose file is gone when the drive is back is dropped then",
         lines({"/a", "/usb/b", "/c"}),
         usb_away,
         lines({"/a", "/c"}),
         // The save before the rebuild that finds it gone still writes it.
         {{"drive back without b",
           [](Playlist& p) {
               p.away = {{QStringLiteral("/usb/b"), FilePresence::Gone}};
           },
           lines({"/a", "/c"}), lines({"/a", "/usb/b", "/c"})},
          {"remove a", [](Playlist& p) { remove(p, "/a"); }, lines({"/c"}), lines({"/c"})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Playlist p;
        p.shown = c.file;
        c.folders(p);
        p.rebuild();
        EXPECT_EQ(p.shown, c.shown_at_start);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.change(p);
            p.save();
            p.rebuild();
            EXPECT_EQ(p.file, step.file);
            EXPECT_EQ(p.shown, step.shown);
        }
    }
}

// What a rebuild says it changed, from which the window keeps the selected
// entry and the playing one when an answer comes late: the lines that left,
// those shown again, and where each line shown before stands now.
TEST(KeptAside, ARebuildSaysWhereEachLineWent) {
    const struct {
        const char* what;
        QStringList file;
        std::map<QString, FilePresence> before, after;
        std::vector<qsizetype> left, returned;
        std::vector<qsizetype> follow; // of each line shown before
    } cases[] = {
        {"nothing changes", lines({"/a", "/b"}), {}, {}, {}, {}, {0, 1}},
        {"one gone, one away; a line that left gives way to the next",
         lines({"/a", "/b", "/c", "/d"}),
         {},
         {{"/b", FilePresence::Gone}, {"/d", FilePresence::Unreachable}},
         {1, 3},
         {},
         {0, 1, 1, 2}},
        {"a kept entry comes back",
         lines({"/a", "/usb/x", "/c"}),
         {{"/usb/x", FilePresence::Unreachable}},
         {},
         {},
         {1},
         {0, 2}},
        {"one comes back where another leaves",
         lines({"/a", "/usb/x", "/b", "/c"}),
         {{"/usb/x", FilePresence::Unreachable}},
         {{"/b", FilePresence::Gone}},
         {1},
         {1},
         {0, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Playlist p;
        p.shown = c.file;
        p.away = c.before;
        p.rebuild();
        p.away = c.after;
        const QStringList was = p.shown;
        const ViewChange change = RebuildPlaylistView(p.shown, p.kept, [&](const QString& path) {
            const auto it = p.away.find(path);
            return it == p.away.end() ? FilePresence::Present : it->second;
        });
        EXPECT_EQ(change.left, c.left);
        EXPECT_EQ(change.returned, c.returned);
        EXPECT_EQ(change.changed(), !c.left.empty() || !c.returned.empty());
        ASSERT_EQ(qsizetype(c.follow.size()), was.size());
        for (qsizetype i = 0; i < was.size(); ++i) {
            EXPECT_EQ(change.follow(i), c.follow[std::size_t(i)]) << "line " << i;
            // A line still shown is found where it says.
            if (!std::binary_search(c.left.begin(), c.left.end(), i)) {
                EXPECT_EQ(p.shown.at(change.follow(i)), was[i]);
            }
        }
    }
}

TEST(KeptAside, WhereAFileStandsOnDisk) {
    kelvari::test::TempDir dir;
    std::filesystem::create_directories(dir.file("music"));
    std::filesystem::create_directories(dir.file("locked"));
    QFile(QString::fromStdString(dir.file("music/a.mp3"))).open(QIODevice::WriteOnly);
    QFile(QString::fromStdString(dir.file("locked/b.mp3"))).open(QIODevice::WriteOnly);
    const auto at = [&](const char* name) {
        return LookUpFile(QString::fromStdString(dir.file(name)));
    };
    EXPECT_EQ(at("music/a.mp3"), FilePresence::Present);
    EXPECT_EQ(at("music/gone.mp3"), FilePresence::Gone);
    EXPECT_EQ(at("usb/b.mp3"), FilePresence::Unreachable);         // no such folder
    EXPECT_EQ(at("music/a.mp3/c.mp3"), FilePresence::Unreachable); // a file where a folder was
    // The mount point of a drive that is not mounted: an empty folder.
    std::filesystem::create_directories(dir.file("media/usb"));
    EXPECT_EQ(at("media/usb/b.mp3"), FilePresence::Unreachable);

    // A folder its user may not read: looked at as a user without rights
    // (root reads anything, so a child gives them up first).
    ::chmod(dir.file("locked").c_str(), 0);
    ::chmod(dir.file("").c_str(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
        const bool right = at("locked/b.mp3") == FilePresence::Unreachable &&
                           at("locked/gone.mp3") == FilePresence::Unreachable;
        ::_exit(right ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.file("locked").c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
