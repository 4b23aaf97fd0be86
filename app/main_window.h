// TForm1, the one main window: it owns every control, builds them in their
// fixed places, and holds the program's handlers. Logic lives in the playlist,
// playback and visual libraries; this class wires widgets to them.
#pragma once

#include "audio_library.h"
#include "kiv_button.h"
#include "message_boxes.h"
#include "visual_surface.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kelvari::app {

// What the window talks to that tests replace.
struct Seams {
    MessageBoxes* boxes = nullptr;
    std::function<DWORD()> library_version = BASS_GetVersion;
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls, then runs FormCreate.
    explicit TForm1(Seams seams, QWidget* parent = nullptr);
    ~TForm1() override; // runs FormDestroy

    void FormCreate();
    // Runs once, after the window has first been shown.
    void FormActivate();
    void FormDestroy();

    // The controls, by their names in the window's design.
    QRadioButton* RadioButton1; // "大海", the sea
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton6;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5; // random rotation
    QButtonGroup* SceneGroup;
    QWidget* Panel1;
    VisualSurface* PaintBox2;
    QProgressBar* ProgressBar1;
    QLabel* Label1;
    controls::TKivButton* KivButton3; // previous
    controls::TKivButton* KivButton1; // play
    controls::TKivButton* KivButton2; // pause
    controls::TKivButton* KivButton4; // next
    QTableWidget* FileGrid;
    QStringList FileList; // one playlist line per entry; never shown
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button9;
    QPushButton* Button10;
    QCheckBox* CheckBox3; // repeat all
    QCheckBox* CheckBox1; // repeat one
    QCheckBox* CheckBox2; // shuffle
    QTimer Timer1;        // frame timer
    QTimer Timer2;        // idle timer

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();

    Seams seams_;
    bool activated_ = false;
    bool destroyed_ = false;
};

} // namespace kelvari::app
