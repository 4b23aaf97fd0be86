// The playlist grid's menu on the real window (and engine, on SDL's dummy
// output): finding an entry from the keyboard, sorting and turning the list
// round while a track plays, and exporting it as a playlist other players read.
#include "main_window.h"
#include "playlist_grid.h"
#include "playlist_import.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using kelvari::playlist::SortKey;
using kelvari::test::fixture;
using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

struct SaveDialog : kelvari::app::FileDialog {
    QStringList openFiles(QWidget*, const QStringList&) override { return {}; }
    QString save_to;
    QString filter;
    int asked = 0;
    QString saveFile(QWidget*, const QString&, const QString& f) override {
        ++asked;
        filter = f;
        return save_to;
    }
};

class GridMenu : public kelvari::test::WindowTest {
protected:
    // Four ten-second tracks in two folders, listed in no order of theirs;
    // the first plays.
    void start() {
        const struct {
            const char* path;
            const char* duration;
        } files[] = {{"music/a/delta.wav", "00:04"},
                     {"music/b/Beta song.wav", "00:10"},
                     {"music/b/alpha one.wav", "00:02"},
                     {"music/a/Gamma Alpha.wav", "00:07"}};
        std::filesystem::create_directories(dir_.file("music/a"));
        std::filesystem::create_directories(dir_.file("music/b"));
        for (const auto& f : files) {
            std::filesystem::copy_file(fixture("tone10.wav"), dir_.file(f.path));
            lines_ << kelvari::test::entry(dir_.file(f.path), f.duration);
        }
        make_window(lines_, &dialog_);
        ASSERT_NO_FATAL_FAILURE(show_playing());
    }
    QString name(const std::string& file) const { return q(dir_.file("music/" + file)); }
    // The lines of `files` (under music/), in that order.
    QStringList in_order(std::initializer_list<int> indices) const {
        QStringList lines;
        for (const int i : indices)
            lines << lines_[i];
        return lines;
    }
    // Opens the grid's menu and chooses the entry `text` (in the submenu `sub`).
    void choose(const char* text, const char* sub = nullptr) {
        form_->showGridMenu(form_->FileGrid->mapToGlobal(QPoint(30, 30)));
        QMenu* menu = form_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).value(0);
        ASSERT_NE(menu, nullptr);
        QMenu* in = menu;
        const auto action = [](QMenu* m, const char* t) -> QAction* {
            for (QAction* a : m->actions())
                if (a->text() == QString::fromUtf8(t)) return a;
            return nullptr;
        };
        if (sub) {
            QAction* opens = action(menu, sub);
            ASSERT_NE(opens, nullptr) << sub;
            in = opens->menu();
        }
        QAction* chosen = action(in, text);
        ASSERT_NE(chosen, nullptr) << text;
        ASSERT_TRUE(chosen->isEnabled()) << text;
        chosen->trigger();
        menu->close();
        QCoreApplication::processEvents();
        // The window has the keyboard again once the menu is gone.
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    QStringList lines_;
    SaveDialog dialog_;
};

TEST_F(GridMenu, FindSelectsTheFirstMatchAndTheKeysGoOnFromIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    form_->FileGrid->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(form_->FindEdit->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), form_->FindEdit);
    QTest::keyClicks(form_->FindEdit, QStringLiteral("ALP"));
    EXPECT_EQ(form_->currentGridRow(), 3); // "alpha one", case aside
    key(Qt::Key_Return);
    EXPECT_EQ(form_->currentGridRow(), 4); // "Gamma Alpha"
    key(Qt::Key_F3);
    EXPECT_EQ(form_->currentGridRow(), 3); // round from the top
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(form_->currentGridRow(), 4); // back round from the bottom
    // A text no name holds leaves the selection where it was.
    QTest::keyClicks(form_->FindEdit, QStringLiteral("x"));
    EXPECT_EQ(form_->currentGridRow(), 4);
    key(Qt::Key_Backspace);
    EXPECT_EQ(form_->currentGridRow(), 3);
    // Escape closes the field; the grid's Enter plays the entry found.
    key(Qt::Key_Escape);
    EXPECT_FALSE(form_->FindEdit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form_->FileGrid);
    EXPECT_EQ(form_->currentGridRow(), 3);
    key(Qt::Key_Return);
    EXPECT_EQ(form_->Sone_index, 2);
    EXPECT_EQ(form_->sone_namepath, name("b/alpha one.wav"));
    // The menu opens the field too, with the last text to go on from.
    choose("查找…");
    EXPECT_TRUE(form_->FindEdit->isVisible());
    key(Qt::Key_F3);
    EXPECT_EQ(form_->currentGridRow(), 4);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(GridMenu, SortsKeepThePlayingTrackPlayingAndItsPlaceForNextAndPrevious) {
    start();
    form_->selectGridRow(2);
    form_->FileGridDblClick(); // "Beta song" plays
    const HSTREAM beta = form_->song;
    form_->selectGridRow(4); // "Gamma Alpha" selected

    const struct {
        const char* text;
        const char* sub;
        QStringList order;
        int playing; // Beta's index after
        int selected_row;
    } sorts[] = {
        {"按名称", "排序", in_order({2, 1, 0, 3}), 1, 4},
        {"按时长", "排序", in_order({2, 0, 3, 1}), 3, 3},
        {"按路径", "排序", in_order({0, 3, 2, 1}), 3, 2},
        {"倒序", "排序", in_order({1, 2, 3, 0}), 0, 3},
    };
    for (const auto& sort : sorts) {
        choose(sort.text, sort.sub);
        ASSERT_TRUE(wait_for([&] { return !form_->sorting(); })) << sort.text;
        EXPECT_EQ(form_->FileList, sort.order) << sort.text;
        EXPECT_EQ(saved(), sort.order) << sort.text;
        EXPECT_EQ(form_->Sone_index, sort.playing) << sort.text;
        EXPECT_EQ(form_->currentGridRow(), sort.selected_row) << sort.text;
        EXPECT_EQ(form_->song, beta) << sort.text;
        EXPECT_TRUE(playing()) << sort.text;
    }
    // Next and previous go on from where the playing track stands now.
    form_->KivButton4Click();
    EXPECT_EQ(form_->sone_namepath, name("b/alpha one.wav"));
    form_->KivButton3Click();
    EXPECT_EQ(form_->sone_namepath, name("b/Beta song.wav"));
    EXPECT_TRUE(boxes_.shown.empty());

    // An entry that goes while the sort is worked out: the list as it is
    // then is sorted, and nothing removed comes back.
    form_->SortPlaylist(SortKey::Name);
    form_->selectGridRow(3); // "Gamma Alpha"
    form_->Button6Click();
    ASSERT_TRUE(wait_for([&] { return !form_->sorting(); }));
    EXPECT_EQ(form_->FileList, in_order({2, 1, 0}));
    EXPECT_EQ(saved(), in_order({2, 1, 0}));
}

TEST_F(GridMenu, AnEmptyListHasNothingToSortFindOrExport) {
    make_window({}, &dialog_);
    form_->show();
    ASSERT_TRUE(wait_for([&] { return !form_->checkingFiles(); }));
    form_->SortPlaylist(SortKey::Name);
    form_->ReversePlaylist();
    form_->OpenFind();
    QTest::keyClicks(form_->FindEdit, QStringLiteral("a"));
    form_->FindNext(true);
    form_->FindNext(false);
    form_->CloseFind();
    form_->ExportPlaylist();
    EXPECT_EQ(dialog_.asked, 0);
    EXPECT_TRUE(form_->FileList.isEmpty());
    EXPECT_EQ(form_->currentGridRow(), 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(GridMenu, ExportWritesAPlaylistThatReadsBackAsTheList) {
    start();
    std::filesystem::create_directories(dir_.file("out"));
    dialog_.save_to = q(dir_.file("music/list.m3u8"));
    choose("导出播放列表…");
    EXPECT_EQ(dialog_.filter, QStringLiteral("M3U8 播放列表(*.m3u8)"));
    ASSERT_TRUE(wait_for([&] { return !form_->exporting(); }));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(form_->picture()->note(), QStringLiteral("播放列表已导出"));
    // Written below the list's folder: relative paths that name the files.
    std::ifstream text(dir_.file("music/list.m3u8"));
    std::string first, info, path;
    std::getline(text, first);
    std::getline(text, info);
    std::getline(text, path);
    EXPECT_EQ(first, "#EXTM3U");
    EXPECT_EQ(info, "#EXTINF:4,delta.wav");
    EXPECT_EQ(path, "a/delta.wav");
    const auto read = kelvari::playlist::ExpandPlaylists({dir_.file("music/list.m3u8")});
    std::vector<std::string> expected;
    for (const QString& line : lines_) {
        kelvari::playlist::Entry e;
        ASSERT_TRUE(kelvari::playlist::ParseEntry(line, e));
        expected.push_back(e.path.toStdString());
    }
    EXPECT_EQ(read.paths, expected);

    // A place that cannot be written says so, and the list is as it was.
    std::ofstream(dir_.file("out/plain")) << "a file, not a folder";
    dialog_.save_to = q(dir_.file("out/plain/list.m3u8"));
    form_->ExportPlaylist();
    ASSERT_TRUE(wait_for([&] { return !form_->exporting(); }));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].second.startsWith(QStringLiteral("无法导出播放列表：") +
                                                  dialog_.save_to + QStringLiteral("\n")))
        << boxes_.shown[0].second.toStdString();
    EXPECT_EQ(form_->FileList, lines_);
    EXPECT_TRUE(playing());
}

} // namespace
