/*
 * Puts a message handler in front of Qt's for as long as a DisplayCheck lives: ordinary messages
 * are queued, a fatal one ends the process with a single line. Qt takes a plain function as
 * handler, so the queue and the previous handler are shared at file scope. The destructor puts the
 * previous handler back and then replays the queue.
 */
#include "display_check.h"

#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QMessageLogContext>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kelvari::desktop {
namespace {

QtMessageHandler previous_handler = nullptr;

struct Held {
    QtMsgType type;
    QString category, text;
};
// No value means that no check lives; an empty list means that one lives and nothing has been said
// yet.
std::optional<QList<Held>> held; // while a check lives

bool wayland_plugin_installed() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Whoever looks into why Qt could not start (QT_DEBUG_PLUGINS) hears
        // Qt's own words as well.
        if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
            if (held)
                for (const Held& m : *held)
                    std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        }
        const QString line =
            NoDisplayMessage(qEnvironmentVariable("WAYLAND_DISPLAY"), wayland_plugin_installed());
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        // Qt aborts once a handler returns from a fatal message, so the process ends here. _Exit
        // runs no destructors or exit handlers and need not flush, hence the flush before it.
        std::_Exit(1);
    }
    if (held) {
        // The context's pointers may not outlive this call, so the category is copied.
        held->append({type, QString::fromLatin1(context.category ? context.category : ""), text});
        return;
    }
    if (previous_handler)
        previous_handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

QString NoDisplayMessage(const QString& wayland_display, bool wayland_plugin) {
    if (!wayland_display.isEmpty() && !wayland_plugin)
        return kNoDisplay +
               QStringLiteral(" (the Wayland display %1 needs Qt's Wayland plugin: install "
                              "qt6-wayland)")
                   .arg(wayland_display);
    return kNoDisplay;
}

DisplayCheck::DisplayCheck() {
    // The queue exists before the handler is installed, so the first message already finds it.
    held.emplace();
    previous_handler = qInstallMessageHandler(on_message);
}

DisplayCheck::~DisplayCheck() {
    // This comes before the replay because qt_message_output calls whichever handler is installed.
    qInstallMessageHandler(previous_handler);
    const QList<Held> messages = std::move(*held);
    held.reset();
    // The display was reached after all: what was said on the way stays
    // worth reading.
    for (const Held& m : messages) {
        // The context keeps just a pointer to these bytes, so they need a variable that outlives
        // it.
        const QByteArray category = m.category.toLatin1();
        QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

} // namespace kelvari::desktop
