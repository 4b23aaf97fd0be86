// What the main-window tests share: a message-box seam that records.
#pragma once

#include "message_boxes.h"
#include "qt_printers.h"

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
};

} // namespace kelvari::test
