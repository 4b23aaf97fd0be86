// What the main-window tests share: a message-box seam that records, playlist
// lines for files, and waiting while the window's events run.
#pragma once

#include "message_boxes.h"
#include "playlist_line.h"
#include "qt_printers.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QString>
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
    void errorReport(const QString& text) override { shown.emplace_back("error", text); }
};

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

} // namespace kelvari::test
