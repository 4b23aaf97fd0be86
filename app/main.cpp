// Kelvari's entry point: one application, one main window.
#include "kelvari_application.h"
#include "main_window.h"
#include "message_boxes.h"

#include <sys/prctl.h>

int main(int argc, char** argv) {
    // No debugger may attach to the player, and it leaves no core dump.
    prctl(PR_SET_DUMPABLE, 0);

    kelvari::app::KelvariApplication app(argc, argv);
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
