// Kelvari's entry point: one application, one main window.
#include "kelvari_application.h"
#include "main_window.h"
#include "message_boxes.h"

#include <sys/prctl.h>

int main(int argc, char** argv) {
    // No debugger may attach to the player, and it leaves no core dump.
    prctl(PR_SET_DUMPABLE, 0);

    // On X11, Qt hands each repaint to the X server in shared memory and
    // then, before the next paint, waits for the server to be done with it.
    // At thirty pictures a second that wait costs more than sending the few
    // changed rows over the socket, so the window goes without. The setting
    // is only read while the application connects to the display, and is
    // taken back at once so that programs started from here do not inherit it.
    const bool keep_shm_setting = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!keep_shm_setting) qputenv("QT_XCB_NO_MITSHM", "1");
    kelvari::app::KelvariApplication app(argc, argv);
    if (!keep_shm_setting) qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(kelvari::app::kAppTitle);

    kelvari::app::QtMessageBoxes boxes;
    kelvari::app::QtFileDialog dialog;
    kelvari::app::DesktopFileManager file_manager;
    kelvari::app::TForm1 Form1(
        {&boxes, BASS_GetVersion, kelvari::playlist::PlaylistPath, &dialog, &file_manager});
    boxes.setOwner(&Form1);
    QApplication::setWindowIcon(Form1.windowIcon());
    Form1.show();
    return app.exec();
}
