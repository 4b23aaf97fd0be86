// The main window as it starts, as it stops, and what it reports.
#include "kelvari_application.h"
#include "main_window.h"
#include "playlist_grid.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using kelvari::app::TForm1;
using kelvari::test::RecordingBoxes;
using Shown = std::vector<std::pair<QString, QString>>;

namespace {

TEST(MainWindow, EveryControlInItsPlace) {
    RecordingBoxes boxes;
    TForm1 w({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    EXPECT_EQ(w.size(), QSize(757, 585));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // not resizable
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kelvari-音乐播放器 v1.0"));
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));

    const struct {
        QWidget* widget;
        QRect rect;
        const char* text;
        const char* hint;
    } controls[] = {
        {w.RadioButton1, {33, 3, 65, 17}, "大海", ""},
        {w.RadioButton2, {97, 3, 65, 17}, "心之环", ""},
        {w.RadioButton3, {171, 3, 65, 17}, "神秘宇宙", ""},
        {w.RadioButton6, {255, 3, 65, 17}, "乐动空间", ""},
        {w.RadioButton4, {339, 3, 65, 17}, "色彩律动", ""},
        {w.RadioButton5, {424, 3, 65, 17}, "随机", ""},
        {w.Panel1, {0, 24, 512, 512}, "", ""},
        {w.PaintBox2, {0, 0, 512, 512}, "", ""},
        {w.ProgressBar1, {0, 535, 512, 11}, "", ""},
        {w.KivButton3, {192, 550, 32, 32}, "", ""},
        {w.KivButton1, {240, 550, 32, 32}, "", ""},
        {w.KivButton2, {240, 550, 32, 32}, "", ""},
        {w.KivButton4, {290, 550, 32, 32}, "", ""},
        {w.FileGrid, {515, 0, 241, 536}, "", ""},
        {w.Button5, {518, 536, 39, 25}, "", "加入音乐文件"},
        {w.Button6, {558, 536, 39, 25}, "", "移去选中文件"},
        {w.Button7, {597, 536, 39, 25}, "", "清空播放列表"},
        {w.Button8, {636, 536, 39, 25}, "", "选中文件向上移"},
        {w.Button9, {675, 536, 39, 25}, "", "选中文件向下移"},
        {w.Button10, {714, 536, 39, 25}, "", "打开选中文件目录"},
        {w.CheckBox3, {523, 564, 81, 17}, "整体重复", ""},
        {w.CheckBox1, {603, 564, 81, 17}, "单曲重复", ""},
        {w.CheckBox2, {679, 564, 76, 17}, "随机播放", ""},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(std::string(c.widget->metaObject()->className()) + " " + c.text + c.hint);
        EXPECT_EQ(c.widget->geometry(), c.rect);
        if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(c.widget->toolTip(), QString::fromUtf8(c.hint));
        if (auto* b = qobject_cast<QPushButton*>(c.widget)) {
            EXPECT_FALSE(b->icon().availableSizes().isEmpty()); // the picture really loaded
        }
    }
    // The time label keeps its place and grows with its text.
    EXPECT_EQ(w.Label1->pos(), QPoint(7, 550));
    EXPECT_EQ(w.Label1->height(), 13);
    EXPECT_GE(w.Label1->width(), 66);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("00:00 / 00:00"));
}

TEST(MainWindow, StartsAtRest) {
    RecordingBoxes boxes;
    TForm1 w({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(w.RadioButton1->isChecked());
    EXPECT_TRUE(w.SceneGroup->exclusive());
    EXPECT_EQ(w.SceneGroup->buttons().size(), 6);
    w.RadioButton4->click();
    EXPECT_FALSE(w.RadioButton1->isChecked());
    for (auto* box : {w.CheckBox1, w.CheckBox2, w.CheckBox3})
        EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(w.KivButton2->isVisibleTo(&w)); // pause waits for playback
    EXPECT_TRUE(w.KivButton1->isVisibleTo(&w));
    EXPECT_TRUE(w.KivButton3->Ani());
    EXPECT_TRUE(w.KivButton4->Ani());
    EXPECT_FALSE(w.KivButton1->Ani());
    EXPECT_FALSE(w.KivButton2->Ani());
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Timer2.isActive());
    EXPECT_EQ(w.Timer1.interval(), 33);
    EXPECT_EQ(w.Timer2.interval(), 50);

    // The playlist view: a header and one empty row.
    EXPECT_EQ(w.FileGrid->columnCount(), 3);
    EXPECT_EQ(w.FileGrid->rowCount(), 1);
    const char* headers[] = {"序号", "歌曲名称", "时长"};
    const int widths[] = {34, 138, 58};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(w.FileGrid->model()->headerData(c, Qt::Horizontal).toString(),
                  QString::fromUtf8(headers[c]));
        EXPECT_EQ(w.FileGrid->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(w.FileGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.FileGrid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    EXPECT_FALSE(w.FileGrid->verticalHeader()->isVisible());

    // The panel is black and nothing has been drawn on it.
    EXPECT_EQ(w.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(w.PaintBox2->lastFrame(), nullptr);
}

TEST(MainWindow, WrongLibraryVersionIsReportedAndStartUpGoesOn) {
    RecordingBoxes boxes;
    TForm1 w({&boxes, [] { return DWORD(0x02030000); }, kelvari::test::PrivatePlaylistPath});
    EXPECT_EQ(boxes.shown, (Shown{{"system", "初始化错误! "}}));
    // The library itself still started.
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
}

TEST(MainWindow, ActivationRunsOnceAfterTheFirstShow) {
    RecordingBoxes boxes;
    TForm1 w({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    w.FileList = {"before"};
    QCoreApplication::processEvents();
    EXPECT_EQ(w.FileList, QStringList{"before"}); // not shown yet
    w.show();
    ASSERT_TRUE(kelvari::test::wait_until([&] {
        QCoreApplication::processEvents();
        return w.FileList.isEmpty();
    }));
    w.FileList = {"kept"};
    w.hide();
    w.show();
    w.activateWindow();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(w.FileList, QStringList{"kept"});
}

TEST(MainWindow, ClosingStopsTheTimersAndTheSound) {
    RecordingBoxes boxes;
    const HSTREAM song = [&] {
        auto w = std::make_unique<TForm1>(
            kelvari::app::Seams{&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
        const auto path = kelvari::test::fixture("tone10.wav");
        const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        EXPECT_TRUE(BASS_ChannelPlay(h, 0));
        w->Timer1.start();
        w->Timer2.start();
        w->show();
        w->close();
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING); // until the window goes
        return h;
    }();
    // The library was released: the stream is gone and the library can start anew.
    EXPECT_EQ(BASS_ChannelIsActive(song), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(song, 0), BASS_POS_ERROR);
    EXPECT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    BASS_Free();
}

TEST(MainWindow, FormDestroyStopsBothTimers) {
    RecordingBoxes boxes;
    TForm1 w({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    w.Timer1.start();
    w.Timer2.start();
    w.FormDestroy();
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Timer2.isActive());
}

TEST(Application, AnExceptionInAHandlerIsReportedAndTheProgramGoesOn) {
    auto* app = static_cast<kelvari::app::KelvariApplication*>(QCoreApplication::instance());
    QStringList reports;
    app->setErrorReport([&](const QString& text) { reports << text; });
    QTimer failing;
    int ticks = 0;
    QObject::connect(&failing, &QTimer::timeout, [&] {
        if (++ticks == 1) throw std::runtime_error("the handler failed");
    });
    failing.start(1);
    ASSERT_TRUE(kelvari::test::wait_until([&] {
        QCoreApplication::processEvents();
        return ticks >= 3;
    }));
    EXPECT_EQ(reports, QStringList{"the handler failed"});
}

} // namespace
