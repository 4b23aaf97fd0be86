// The equalizer's window on the real player: opened from the picture's menu,
// driven from the keyboard, heard at once, kept in the settings file, and its
// presets chosen, imported from a Winamp library made here, and deleted.
#include "equalizer_dialog.h"
#include "main_window.h"
#include "settings_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

using kelvari::test::q;
using kelvari::test::wait_for;

namespace {

struct FakeDialog : kelvari::app::FileDialog {
    QStringList files;
    QStringList openFiles(QWidget*, const QStringList&) override { return files; }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

class EqualizerWindow : public kelvari::test::WindowTest {
protected:
    void TearDown() override { KELVARI_SetEqualizer({}); } // the engine keeps it
    kelvari::app::EqualizerDialog* open() {
        make_window({}, &dialog_);
        form_->show();
        QMenu* menu = open_picture_menu();
        EXPECT_TRUE(menu);
        if (!menu) return nullptr;
        if (QAction* item = menu_item(menu, "均衡器…")) item->trigger();
        menu->close();
        QCoreApplication::processEvents();
        return form_->equalizerDialog();
    }
    FakeDialog dialog_;
};

TEST_F(EqualizerWindow, ItIsHeardAtOnceAndKeptOnceItRests) {
    kelvari::app::EqualizerDialog* eq = open();
    ASSERT_TRUE(eq);
    EXPECT_TRUE(eq->isVisible());
    EXPECT_FALSE(eq->isModal());
    // Every control has a name a screen reader says, and takes the keyboard.
    for (QWidget* w :
         std::initializer_list<QWidget*>{eq->enabled, eq->presets, eq->preamp, eq->save_button,
                                         eq->remove_button, eq->import_button})
        EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0);
    QStringList names;
    for (QSlider* s : eq->bands)
        names << s->accessibleName();
    EXPECT_EQ(names, (QStringList{"31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz", "1K Hz", "2K Hz",
                                  "4K Hz", "8K Hz", "16K Hz"}));
    EXPECT_EQ(eq->preamp->accessibleName(), "前置放大");

    eq->enabled->setFocus();
    QTest::keyClick(eq->enabled, Qt::Key_Space);
    EXPECT_TRUE(KELVARI_GetEqualizer().enabled);
    eq->bands[5]->setFocus();
    QTest::keyClick(eq->bands[5], Qt::Key_PageUp); // 3 dB up
    EXPECT_EQ(KELVARI_GetEqualizer().bands_db[5], 3.0f);
    // Written once the sliders rest, and found by the next start.
    ASSERT_TRUE(wait_for([&] {
        return kelvari::backstage::SettingsFile(playlist_).load().equalizer.bands_db[5] == 3.0f;
    }));
    EXPECT_TRUE(kelvari::backstage::SettingsFile(playlist_).load().equalizer.enabled);

    // A preset chosen sets every slider (and switches it on).
    const int rock = eq->presets->findText("摇滚");
    ASSERT_GE(rock, 0);
    eq->presets->setCurrentIndex(rock);
    emit eq->presets->activated(rock);
    EXPECT_EQ(KELVARI_GetEqualizer().bands_db[0], 5.0f);
    EXPECT_EQ(eq->bands[0]->value(), 50);
    ASSERT_TRUE(wait_for([&] {
        return kelvari::backstage::SettingsFile(playlist_).load().equalizer_preset == "摇滚";
    }));
}

TEST_F(EqualizerWindow, PresetsAreImportedAndDeletedAndADamagedFileChangesNothing) {
    QByteArray library("Winamp EQ library file v1.1\x1a!--", 31);
    QByteArray name("Loud");
    name.resize(257, '\0');
    library += name;
    for (int b = 0; b < 10; ++b)
        library += char(b == 0 ? 0 : 31);
    library += char(63);
    std::ofstream(dir_.file("mine.eqf"), std::ios::binary) << library.toStdString();
    std::ofstream(dir_.file("broken.eqf"), std::ios::binary) << "Winamp EQ library file v1.0";

    kelvari::app::EqualizerDialog* eq = open();
    ASSERT_TRUE(eq);
    dialog_.files = {q(dir_.file("mine.eqf"))};
    eq->import_button->click();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(eq->presets->currentText(), "Loud");
    const auto set = KELVARI_GetEqualizer();
    EXPECT_TRUE(set.enabled);
    EXPECT_EQ(set.bands_db[0], 12.0f);
    EXPECT_EQ(set.preamp_db, -12.0f);
    ASSERT_TRUE(wait_for([&] {
        return kelvari::backstage::SettingsFile(playlist_).load().equalizer_presets.size() == 1;
    }));

    // A damaged file: said so, and the presets and the sound stay as they are.
    dialog_.files = {q(dir_.file("broken.eqf"))};
    eq->import_button->click();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(
        boxes_.shown[0].second.startsWith("均衡器预设文件已损坏或无法读取，未作任何改动："));
    EXPECT_EQ(KELVARI_GetEqualizer(), set);
    EXPECT_EQ(eq->state().own.size(), 1u);

    // The user's own preset can go; the built-in ones cannot.
    ASSERT_TRUE(eq->remove_button->isEnabled());
    eq->remove_button->click();
    EXPECT_EQ(eq->presets->findText("Loud"), -1);
    ASSERT_TRUE(wait_for([&] {
        return kelvari::backstage::SettingsFile(playlist_).load().equalizer_presets.empty();
    }));
    const int pop = eq->presets->findText("流行");
    emit eq->presets->activated(pop);
    EXPECT_FALSE(eq->remove_button->isEnabled());
}

} // namespace
