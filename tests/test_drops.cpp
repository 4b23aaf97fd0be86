// Dropping on the real window (and engine, on SDL's dummy output): files and
// folders from a file manager onto the playlist or the picture, and playlist
// rows dragged to another place. The drag events are made here, as the
// window system would deliver them.
#include "lossless_text.h"
#include "main_window.h"
#include "playlist_grid.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::q;
using kelvari::test::wait_for;
using Shown = std::vector<std::pair<QString, QString>>;

namespace {

QByteArray uri_list(const std::vector<std::string>& uris) {
    QByteArray list;
    for (const std::string& uri : uris)
        list += QByteArray::fromStdString(uri) + "\r\n";
    return list;
}

std::string uri(const std::string& path) {
    return kelvari::playlist::FileUri(q(path)).toStdString();
}

// Drags `data` over `target` and drops it at `at`; true when it was taken.
bool drop(QWidget* target, const QMimeData& data, QPoint at) {
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

class Drops : public kelvari::test::WindowTest {
protected:
    void start(const QStringList& lines) {
        make_window(lines);
        form_->show();
        ASSERT_TRUE(wait_for([&] { return form_->song != 0 || form_->FileList.isEmpty(); }));
    }
    QWidget* grid() const { return form_->FileGrid->viewport(); }
    // The middle of grid row `row` (counted from 1).
    QPoint row_centre(int row) const {
        return form_->FileGrid->visualRect(form_->FileGrid->model()->index(row - 1, 1)).center();
    }
    // The drop is taken at once and let go of: nothing is measured, added or
    // said inside the drop event, so the dragging program is never held.
    // Then the window's events run the add.
    bool drop_files(QWidget* target, const std::vector<std::string>& uris) {
        QMimeData data;
        data.setData("text/uri-list", uri_list(uris));
        const QStringList before = form_->FileList;
        const std::size_t said = boxes_.shown.size();
        const bool taken = drop(target, data, QPoint(20, 20));
        EXPECT_EQ(form_->FileList, before);
        EXPECT_EQ(boxes_.shown.size(), said);
        QCoreApplication::processEvents();
        return taken;
    }
    bool drag_row(int from_row, int to_row) {
        QMimeData data;
        data.setData(kelvari::app::kPlaylistRowFormat, QByteArray::number(from_row - 1));
        const bool taken = drop(grid(), data, row_centre(to_row));
        QCoreApplication::processEvents();
        return taken;
    }
};

TEST_F(Drops, FilesAndFoldersAreAddedAsTheAddCommandAddsThem) {
    start({entry(fixture("tone10.wav"), "00:10")});
    std::filesystem::create_directories(dir_.file("album/cd 2"));
    std::filesystem::copy_file(fixture("tone.mp3"), dir_.file("album/2.mp3"));
    std::filesystem::copy_file(fixture("tone.wav"), dir_.file("album/10.wav"));
    std::filesystem::copy_file(fixture("tone.ogg"), dir_.file("album/cd 2/1.ogg"));
    std::ofstream(dir_.file("album/cover.jpg")) << "not audio";
    std::filesystem::copy_file(fixture("empty.mp3"), dir_.file("broken.mp3"));

    ASSERT_TRUE(drop_files(grid(), {uri(fixture("tone.wav")), uri(dir_.file("album")),
                                    uri(fixture("tone10.wav")), uri(dir_.file("broken.mp3")),
                                    "http://example.org/a.mp3"}));
    const QStringList expected = {
        entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.wav"), "00:03"),
        entry(dir_.file("album/2.mp3"), "00:03"), entry(dir_.file("album/10.wav"), "00:03"),
        entry(dir_.file("album/cd 2/1.ogg"), "00:03")};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(form_->currentGridRow(), 1);
    EXPECT_EQ(boxes_.shown, (Shown{{"plain", "1个文件打开失败，可能是不支持的歌曲格式！"},
                                   {"plain", "1个文件已存在于播放列表中，不能重复导入！"}}));
    // Adding never touches what plays.
    EXPECT_EQ(form_->Sone_index, 0);
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);

    // The picture takes drops as well.
    boxes_.shown.clear();
    ASSERT_TRUE(drop_files(form_->PaintBox2, {uri(fixture("tone.m4a"))}));
    EXPECT_EQ(form_->FileList.last(), entry(fixture("tone.m4a"), "00:03"));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Drops, APlaylistDroppedAddsTheFilesItListsInItsOrder) {
    start({entry(fixture("tone10.wav"), "00:10")});
    std::filesystem::create_directories(dir_.file("lists/music"));
    std::filesystem::copy_file(fixture("tone.wav"), dir_.file("lists/music/a.wav"));
    std::filesystem::copy_file(fixture("tone.ogg"), dir_.file("lists/b.ogg"));
    // Relative to its own folder, a web address among them; a playlist
    // that lists itself is read once.
    std::ofstream(dir_.file("lists/radio.pls"))
        << "[playlist]\nFile1=music/a.wav\nFile2=http://example.org/live.mp3\n"
           "File3=loop.m3u\nNumberOfEntries=3\n";
    std::ofstream(dir_.file("lists/loop.m3u")) << "#EXTM3U\nloop.m3u\nb.ogg\n";

    ASSERT_TRUE(drop_files(form_->PaintBox2, {uri(dir_.file("lists/radio.pls"))}));
    const QStringList expected = {entry(fixture("tone10.wav"), "00:10"),
                                  entry(dir_.file("lists/music/a.wav"), "00:03"),
                                  entry(dir_.file("lists/b.ogg"), "00:03")};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(boxes_.shown,
              (Shown{{"plain", "1个播放列表条目不是本机文件（如网络地址），已跳过！"}}));
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);
}

TEST_F(Drops, ADropOfNothingUsableSaysSo) {
    start({entry(fixture("tone10.wav"), "00:10")});
    std::filesystem::create_directories(dir_.file("pictures"));
    std::ofstream(dir_.file("pictures/cover.jpg")) << "not audio";
    for (const auto& uris : {std::vector<std::string>{"http://example.org/a.mp3"},
                             std::vector<std::string>{uri(dir_.file("pictures"))}}) {
        boxes_.shown.clear();
        ASSERT_TRUE(drop_files(form_->PaintBox2, uris));
        EXPECT_EQ(boxes_.shown, (Shown{{"plain", kelvari::app::kNothingToDrop}}));
        EXPECT_EQ(form_->FileList, QStringList{entry(fixture("tone10.wav"), "00:10")});
    }
    // Text is not taken at all.
    boxes_.shown.clear();
    QMimeData text;
    text.setText(q(fixture("tone.wav")));
    EXPECT_FALSE(drop(grid(), text, QPoint(20, 20)));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Drops, ARowDraggedToAnotherPlaceMovesThereAndThePlayingTrackFollows) {
    const QStringList lines = {
        entry(fixture("tone.wav"), "00:03"), entry(fixture("tone.mp3"), "00:03"),
        entry(fixture("tone.ogg"), "00:03"), entry(fixture("tone10.wav"), "00:10"),
        entry(fixture("tone.m4a"), "00:03")};
    start(lines);
    form_->selectGridRow(2);
    form_->FileGridDblClick();
    const HSTREAM playing = form_->song;
    ASSERT_EQ(form_->Sone_index, 1);

    // What the grid's own drag of a row carries.
    const std::unique_ptr<QMimeData> dragged(
        form_->FileGrid->model()->mimeData({form_->FileGrid->model()->index(0, 1)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->data(kelvari::app::kPlaylistRowFormat), "0");

    // Row 1 dragged down two places: it moves there, the rows between close up.
    ASSERT_TRUE(drag_row(1, 3));
    QStringList expected = {lines[1], lines[2], lines[0], lines[3], lines[4]};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(form_->currentGridRow(), 3);
    EXPECT_EQ(form_->Sone_index, 0);
    EXPECT_EQ(form_->song, playing);
    EXPECT_EQ(BASS_ChannelIsActive(playing), BASS_ACTIVE_PLAYING);

    // The playing row itself, dragged to the end.
    ASSERT_TRUE(drag_row(1, 5));
    expected = {lines[2], lines[0], lines[3], lines[4], lines[1]};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(form_->Sone_index, 4);
    EXPECT_EQ(form_->currentGridRow(), 5);
    // Row 4 up to the top.
    ASSERT_TRUE(drag_row(4, 1));
    expected = {lines[4], lines[2], lines[0], lines[3], lines[1]};
    EXPECT_EQ(form_->FileList, expected);
    EXPECT_EQ(form_->Sone_index, 4);
    EXPECT_EQ(form_->currentGridRow(), 1);
    EXPECT_EQ(form_->song, playing);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Drops, PressingAndDraggingOnTheEmptyRowOfAnEmptyListStartsNothing) {
    start({});
    ASSERT_EQ(form_->FileGrid->rowCount(), 1); // the one empty row
    // As the mouse does it: a press on the row, then a move well past the
    // distance that starts a drag.
    const QPoint at = row_centre(1);
    QTest::mousePress(grid(), Qt::LeftButton, {}, at);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(grid(), at + QPoint(4 * step, 6 * step));
    QTest::mouseRelease(grid(), Qt::LeftButton, {}, at + QPoint(24, 36));
    // What a drag of that row would carry: nothing, so no drag starts.
    const auto* model = form_->FileGrid->model();
    EXPECT_EQ(model->mimeData({model->index(0, 0), model->index(0, 1), model->index(0, 2)}),
              nullptr);
    EXPECT_TRUE(form_->FileList.isEmpty());
    EXPECT_TRUE(boxes_.shown.empty());
}

} // namespace
