// The real window (and engine, on SDL's dummy output) from the keyboard: the
// shortcuts, the grid's keys, Space, Tab through the controls, and what each
// control is called for a screen reader.
#include "main_window.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::wait_for;

namespace {

struct FakeDialog : kelvari::app::FileDialog {
    int asked = 0;
    QStringList openFiles(QWidget*, const QStringList&) override {
        ++asked;
        return {};
    }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

class Keyboard : public kelvari::test::WindowTest {
protected:
    void SetUp() override {
        lines_ = {entry(fixture("tone10.wav"), "00:10"), entry(fixture("tone.wav"), "00:03"),
                  entry(fixture("tone.ogg"), "00:03")};
        make_window(lines_, &dialog_);
        ASSERT_NO_FATAL_FAILURE(show_playing());
    }
    double seconds() const {
        return BASS_ChannelBytes2Seconds(form_->song, BASS_ChannelGetPosition(form_->song, 0));
    }

    QStringList lines_;
    FakeDialog dialog_;
};

TEST_F(Keyboard, ShortcutsAnywhereInTheWindow) {
    form_->FileGrid->setFocus();
    // Space plays and pauses...
    key(Qt::Key_Space);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(form_->KivButton1->isVisible());
    key(Qt::Key_Space);
    EXPECT_TRUE(playing());
    // ...but a button with the focus keeps its Space.
    form_->CheckBox2->setFocus();
    key(Qt::Key_Space);
    EXPECT_TRUE(form_->CheckBox2->isChecked());
    EXPECT_TRUE(playing());

    // Seeking five seconds either way, from the keyboard.
    const double from = seconds();
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(seconds(), from + 5, 0.5);
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(seconds(), from, 0.5);
    // Next and previous.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(form_->Sone_index, 1);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(form_->Sone_index, 0);
    // Adding files.
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialog_.asked, 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Keyboard, TheGridsOwnKeys) {
    form_->FileGrid->setFocus();
    form_->selectGridRow(1);
    key(Qt::Key_Down);
    EXPECT_EQ(form_->currentGridRow(), 2);
    key(Qt::Key_Return); // plays it, as a double click does
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(form_->sone_namepath, QString::fromStdString(fixture("tone.wav")));
    key(Qt::Key_Down, Qt::ControlModifier); // moves it down
    EXPECT_EQ(form_->FileList, (QStringList{lines_[0], lines_[2], lines_[1]}));
    EXPECT_EQ(form_->currentGridRow(), 3);
    key(Qt::Key_Up, Qt::ControlModifier); // and up again
    EXPECT_EQ(form_->FileList, lines_);
    EXPECT_EQ(form_->currentGridRow(), 2);
    key(Qt::Key_Up);
    key(Qt::Key_Delete); // removes the selected entry, as the remove button does
    EXPECT_EQ(form_->FileList, (QStringList{lines_[1], lines_[2]}));
    kelvari::playlist::TextEncoding e;
    EXPECT_EQ(kelvari::playlist::ReadPlaylistFile(playlist_, e), form_->FileList);
}

TEST_F(Keyboard, TabReachesThePictureButtonsWhichActOnSpaceAndEnter) {
    form_->RadioButton5->setFocus();
    QList<QWidget*> reached;
    for (int i = 0; i < 16; ++i) {
        key(Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    // After the pictures' names: previous, pause (a track plays), next, then the playlist.
    const qsizetype previous = reached.indexOf(form_->KivButton3);
    ASSERT_GE(previous, 0);
    EXPECT_EQ(reached.value(previous + 1), form_->KivButton2);
    EXPECT_EQ(reached.value(previous + 2), form_->KivButton4);
    EXPECT_EQ(reached.value(previous + 3), form_->FileGrid);
    for (QWidget* w : std::initializer_list<QWidget*>{form_->Button5, form_->Button10,
                                                      form_->CheckBox3, form_->CheckBox2})
        EXPECT_TRUE(reached.contains(w)) << w->accessibleName().toStdString();

    // Enter on the pause button pauses; the focus stays in its place, now
    // on the play button.
    form_->KivButton2->setFocus();
    key(Qt::Key_Return);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(form_->KivButton1->hasFocus());
    key(Qt::Key_Space);
    EXPECT_TRUE(playing());
    EXPECT_TRUE(form_->KivButton2->hasFocus());
    form_->KivButton4->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(form_->Sone_index, 1);
    form_->KivButton3->setFocus();
    key(Qt::Key_Enter);
    EXPECT_EQ(form_->Sone_index, 0);
}

TEST_F(Keyboard, EveryControlHasAName) {
    const auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(form_->KivButton3), "Previous");
    EXPECT_EQ(name(form_->KivButton1), "Play");
    EXPECT_EQ(name(form_->KivButton2), "Pause");
    EXPECT_EQ(name(form_->KivButton4), "Next");
    EXPECT_EQ(name(form_->Button5), "加入音乐文件");
    EXPECT_EQ(name(form_->Button10), "打开选中文件目录");
    for (QWidget* w : form_->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form_.get()) || w->parentWidget() == form_->FileGrid ||
            w == form_->FileGrid->viewport() || w->parentWidget() == form_->FileGrid->viewport())
            continue;
        if (w->focusPolicy() == Qt::NoFocus && w != form_->ProgressBar1 && w != form_->PaintBox2 &&
            w != form_->Label1)
            continue;
        EXPECT_FALSE(name(w).isEmpty()) << w->metaObject()->className();
    }
}

} // namespace
