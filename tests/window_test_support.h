// What the main-window tests share: a message-box seam that records, playlist
// lines for files, waiting while the window's events run, and a fixture that
// makes the window over its own playlist file.
#pragma once

#include "main_window.h"
#include "message_boxes.h"
#include "playlist_file.h"
#include "playlist_line.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvari::test {

struct RecordingBoxes : app::MessageBoxes {
    std::vector<std::pair<QString, QString>> shown; // kind ("plain", "system"), text
    void plain(const QString& text) override { shown.emplace_back("plain", text); }
    void systemError(const QString& text) override { shown.emplace_back("system", text); }
    bool answer = false; // to questions
    bool question(const QString& caption, const QString& text) override {
        shown.emplace_back("question " + caption, text);
        return answer;
    }
    void errorReport(const QString& text) override {
        shown.emplace_back("error", text);
        if (while_error_shown) while_error_shown();
    }
    // Runs while an error report is "on screen", as a modal box would run
    // the window's events until it is closed.
    std::function<void()> while_error_shown;
};

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The playlist line of a file.
inline QString entry(const std::string& path, const char* duration) {
    const QString p = QString::fromStdString(path);
    return playlist::MakePlaylistLine(playlist::FileNameOf(p), QString::fromLatin1(duration), p);
}

// Polls `done` with the window's events running, up to `ms` milliseconds.
inline bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    return wait_until(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        std::chrono::milliseconds(ms));
}

// A playlist path in a temporary folder of this test process's own, for a
// window made without one: what it writes beside its playlist (the settings
// file) never reaches another test.
inline QString PrivatePlaylistPath() {
    static const TempDir dir;
    return q(dir.file("User.kiv"));
}

// The real window over a playlist file of its own in a temporary folder, with
// its message boxes recorded. A fixture that hands the window a dialog or a
// file manager keeps them as its own members; the window only uses them from
// its handlers, never while it is being destroyed.
class WindowTest : public ::testing::Test {
protected:
    // Makes the window over whatever stands at the playlist's path; the window
    // is not shown yet.
    void open_window(app::FileDialog* dialog = nullptr, app::FileManager* file_manager = nullptr) {
        app::Seams seams{&boxes_, BASS_GetVersion, [this] { return playlist_; }, dialog,
                         file_manager};
        // Every rebuild takes the check of the files' presence before it goes
        // on, however busy the machine: what each test checks after a command
        // is the list that check leaves. (Answers that come late have tests of
        // their own.)
        seams.check_wait = std::chrono::seconds(30);
        // Covers go to the test's own folder, never the user's cache.
        seams.cover_folder = [this] { return q(dir_.file("covers")); };
        seams.presence = presence_;
        form_ = std::make_unique<app::TForm1>(seams);
    }
    // The same, over a playlist file written with `lines`.
    void make_window(const QStringList& lines, app::FileDialog* dialog = nullptr,
                     app::FileManager* file_manager = nullptr) {
        playlist::WritePlaylistFile(playlist_, lines, playlist::TextEncoding::Utf8);
        open_window(dialog, file_manager);
    }
    // Shows the window, active so that keys reach it, and waits for its first
    // track to play.
    // The picture's right-click menu, opened as a right click opens it
    // (closing it destroys it), and its item `text` (nullptr for none).
    QMenu* open_picture_menu() {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(100, 100),
                                form_->PaintBox2->mapToGlobal(QPoint(100, 100)));
        QApplication::sendEvent(form_->PaintBox2, &click);
        return form_->findChild<QMenu*>();
    }
    static QAction* menu_item(QMenu* menu, const char* text) {
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->text() == QString::fromUtf8(text)) return action;
        return nullptr;
    }
    void show_playing() {
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        ASSERT_TRUE(wait_for([&] { return form_->song != 0; }));
    }
    // A key pressed where the focus is.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : form_.get(), k, modifiers);
    }
    bool playing() const { return BASS_ChannelIsActive(form_->song) == BASS_ACTIVE_PLAYING; }
    // The playlist file's lines as they stand now.
    QStringList saved() const {
        playlist::TextEncoding encoding;
        return playlist::ReadPlaylistFile(playlist_, encoding);
    }

    TempDir dir_;
    QString playlist_ = q(dir_.file("User.kiv"));
    RecordingBoxes boxes_;
    // Where each entry's file stands, when not the disk's word.
    app::PresenceCheck::Presence presence_;
    std::unique_ptr<app::TForm1> form_;
};

} // namespace kelvari::test
