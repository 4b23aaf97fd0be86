// The program's message boxes, behind an interface the tests replace.
#pragma once

#include <QString>

class QWidget;

namespace kelvari::app {

inline const QString kAppTitle = QStringLiteral("Kelvari-音乐播放器");

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The plain box: caption kAppTitle, the text, one OK button, no icon.
    virtual void plain(const QString& text) = 0;
    // A system box with no owner and no caption of its own, with the error icon.
    virtual void systemError(const QString& text) = 0;
    // A question owned by the main window, with `caption`, Yes and No, no icon.
    virtual bool question(const QString& caption, const QString& text) = 0;
    // The error report for a command that failed (an unwritable playlist):
    // caption kAppTitle, the error's text, the error icon.
    virtual void errorReport(const QString& text) = 0;
};

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    void plain(const QString& text) override;
    void systemError(const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    void errorReport(const QString& text) override;

private:
    // The owner, or its window of its own that is active (the picture full
    // screen), so that the box shows above what the person is looking at.
    QWidget* shownOver() const;

    QWidget* owner_;
};

} // namespace kelvari::app
