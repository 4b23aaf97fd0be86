#include "kelvari_application.h"

#include "message_boxes.h"

#include <QMessageBox>
#include <exception>

namespace kelvari::app {

KelvariApplication::KelvariApplication(int& argc, char** argv) : QApplication(argc, argv) {
    report_ = [](const QString& text) {
        QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok);
        box.exec();
    };
}

bool KelvariApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report_(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report_(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kelvari::app
