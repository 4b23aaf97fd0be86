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

} // namespace kelvari::app
