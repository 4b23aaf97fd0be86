// The application object: an exception that escapes an event handler is
// caught here, its text reported, and the program goes on.
#pragma once

#include <QApplication>

#include <functional>

namespace kelvari::app {

class KelvariApplication : public QApplication {
public:
    using ErrorReport = std::function<void(const QString& text)>;

    KelvariApplication(int& argc, char** argv);
    // Replaces the default report (a message box with the error's text).
    void setErrorReport(ErrorReport report) { report_ = std::move(report); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorReport report_;
};

} // namespace kelvari::app
