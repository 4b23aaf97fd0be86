// The desktop services the playlist commands use, behind interfaces the tests
// replace: the file-open dialog and the file manager.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace kelvari::app {

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Files chosen (several allowed) with `filters` offered, the first selected;
    // empty when the user cancels.
    virtual QStringList openFiles(QWidget* owner, const QStringList& filters) = 0;
    // The file to write, chosen with `suggested` offered and `filter` applied
    // (the overwriting of a file that is there confirmed); empty when the
    // user cancels.
    virtual QString saveFile(QWidget* owner, const QString& suggested, const QString& filter) = 0;
};

class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the file's folder in the desktop's file manager with the file selected.
    virtual void showItem(const QString& path) = 0;
};

class QtFileDialog : public FileDialog {
public:
    QStringList openFiles(QWidget* owner, const QStringList& filters) override;
    QString saveFile(QWidget* owner, const QString& suggested, const QString& filter) override;
};

// The dialog's name filters for `captions` such as "Mp3 文件(*.mp3)": each
// caption followed by the pattern the dialog really applies, which the dialog
// keeps out of sight. "(*.*)" becomes "*", so that names without a dot are
// listed too.
QStringList DialogNameFilters(const QStringList& captions);

// Qt hands file names over as text and replaces a byte that is not UTF-8 by
// U+FFFD, which names no file. This finds, folder by folder, the one name
// that reads that way and returns the path with its bytes kept (see
// lossless_text.h); a path it cannot resolve comes back unchanged.
QString RecoverFileName(const QString& path);

// org.freedesktop.FileManager1.ShowItems on the session bus, without waiting
// for the answer; when the call fails (no bus, no file manager), and only
// then, the folder is opened with the desktop's default handler. Never
// through a shell.
class DesktopFileManager : public FileManager {
public:
    using OpenFolder = std::function<void(const QUrl& folder)>;
    using Bus = std::function<QDBusConnection()>;
    // The session bus, reached at the first call only: start-up never waits
    // for it (nor starts one where there is none).
    DesktopFileManager();
    DesktopFileManager(Bus bus, OpenFolder open_folder);
    void showItem(const QString& path) override;

private:
    Bus bus_;
    OpenFolder open_folder_;
    QObject calls_; // parent of the calls still waiting for their answer
};

// The ShowItems call for `path`: its file URI, percent-encoded, and no start-up id.
QDBusMessage ShowItemsMessage(const QString& path);

} // namespace kelvari::app
