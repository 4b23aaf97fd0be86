#include "message_boxes.h"

#include <QMessageBox>

namespace kelvari::app {

void QtMessageBoxes::plain(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, text, QMessageBox::Ok, owner_);
    box.exec();
}

void QtMessageBoxes::systemError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
    box.exec();
}

bool QtMessageBoxes::question(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner_);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::errorReport(const QString& text) {
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, owner_);
    box.exec();
}

} // namespace kelvari::app
