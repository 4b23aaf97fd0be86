#include "message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace kelvari::app {

QWidget* QtMessageBoxes::shownOver() const {
    QWidget* active = QApplication::activeWindow();
    return active && owner_ && active->parentWidget() == owner_ ? active : owner_;
}

void QtMessageBoxes::plain(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, text, QMessageBox::Ok, shownOver());
    box.exec();
}

void QtMessageBoxes::systemError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
    box.exec();
}

bool QtMessageBoxes::question(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    shownOver());
    return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::errorReport(const QString& text) {
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, shownOver());
    box.exec();
}

} // namespace kelvari::app
