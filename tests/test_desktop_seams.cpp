// Showing a file in the desktop's file manager over D-Bus, on a bus of the
// test's own: the call never waits for the answer, and the folder is opened
// instead only when the call fails.
#include "command_line.h"
#include "desktop_seams.h"
#include "display_check.h"
#include "private_bus.h"
#include "qt_printers.h"
#include "single_instance.h"
#include "window_test_support.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>

using kelvari::app::DesktopFileManager;
using kelvari::test::PrivateBus;
using kelvari::test::wait_for;

// Every change of the process environment in this test program is counted on
// its way to the C library: the player must make none once its sound output
// runs, since other threads may be reading the environment then.
std::atomic<int> environment_changes{0};

extern "C" int setenv(const char* name, const char* value, int replace) noexcept {
    ++environment_changes;
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*, int)>(dlsym(RTLD_NEXT, "setenv"));
    return real(name, value, replace);
}

extern "C" int unsetenv(const char* name) noexcept {
    ++environment_changes;
    static const auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unsetenv"));
    return real(name);
}

namespace {

TEST(RaiseWindow, HandsTheActivationTokenOnWithoutChangingTheEnvironment) {
    QWidget window;
    window.show();
    window.showMinimized();
    const int before = environment_changes;
    kelvari::desktop::RaiseWindow(window, QStringLiteral("kelvari-test-token"));
    EXPECT_EQ(environment_changes, before);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

// What a file manager offers on the bus: it records the items it was asked to show.
class FakeFileManager1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

TEST(DesktopFileManager, WithoutABusTheFolderOpensAtOnce) {
    QList<QUrl> opened;
    DesktopFileManager files([] { return QDBusConnection("no bus"); },
                             [&](const QUrl& folder) { opened << folder; });
    files.showItem("/music/a b.mp3");
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/music")});
}

TEST(DesktopFileManager, AsksTheFileManagerWithoutWaitingAndFallsBackOnlyOnFailure) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    QList<QUrl> opened;
    const QDBusConnection player = bus.connect("player");
    DesktopFileManager files([&] { return player; }, [&](const QUrl& folder) { opened << folder; });

    // No file manager on the bus: the call fails, later, and the folder opens once.
    files.showItem("/music/a.mp3");
    EXPECT_TRUE(opened.isEmpty()); // the answer has not been waited for
    ASSERT_TRUE(wait_for([&] { return !opened.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/music")});

    // A file manager answers: it shows the item, and no folder is opened.
    FakeFileManager1 manager;
    QDBusConnection desktop = bus.connect("desktop");
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService("org.freedesktop.FileManager1"));
    opened.clear();
    files.showItem("/music/b.mp3");
    EXPECT_TRUE(manager.shown.isEmpty());
    ASSERT_TRUE(wait_for([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{"file:///music/b.mp3"});
    QTest::qWait(200); // the reply is handled too
    EXPECT_TRUE(opened.isEmpty());
}

TEST(CommandLine, ArgumentsBecomeAbsolutePathsWithTheirBytes) {
    const QString here = QStringLiteral("/home/u/Music");
    const QString latin = QString("/home/u/Music/caf") + QChar(0xDCE9) + ".mp3";
    const QStringList paths = kelvari::desktop::PathsFromArguments(
        {"song.mp3", "../other/./b.ogg", "/abs/c.wav", "--", "--", "caf\xE9.mp3",
         "file:///x/a%20b.mp3", "", "Album/"},
        here);
    EXPECT_EQ(paths, (QStringList{"/home/u/Music/song.mp3", "/home/u/other/b.ogg", "/abs/c.wav",
                                  "/home/u/Music/--", latin, "/x/a b.mp3", "/home/u/Music/Album"}));
}

TEST(DisplayCheck, TheLineNamesWhatIsMissing) {
    using kelvari::desktop::NoDisplayMessage;
    EXPECT_EQ(NoDisplayMessage("", true), "Kelvari needs a desktop session: no display found");
    EXPECT_EQ(NoDisplayMessage("", false), "Kelvari needs a desktop session: no display found");
    EXPECT_EQ(NoDisplayMessage("wayland-0", true),
              "Kelvari needs a desktop session: no display found");
    EXPECT_EQ(NoDisplayMessage("wayland-0", false),
              "Kelvari needs a desktop session: no display found (the Wayland display wayland-0 "
              "needs Qt's Wayland plugin: install qt6-wayland)");
}

} // namespace

#include "test_desktop_seams.moc"
