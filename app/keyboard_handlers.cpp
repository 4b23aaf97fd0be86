// The window from the keyboard: the shortcuts, the grid's own keys, Space
// for play and pause, and the order Tab takes through the controls.
#include "main_window.h"

#include "playlist_grid.h"

#include <QKeyEvent>
#include <QShortcut>

namespace kelvari::app {

void TForm1::wireKeyboard() {
    const auto shortcut = [this](QKeySequence keys, QWidget* scope, Qt::ShortcutContext context,
                                 std::function<void()> handler) {
        auto* s = new QShortcut(keys, scope, nullptr, nullptr, context);
        connect(s, &QShortcut::activated, this, [this, handler] { runGuarded(handler); });
    };
    // Anywhere in the window, and over the picture in full screen.
    const auto window = [&](QKeySequence keys, std::function<void()> handler) {
        shortcut(keys, this, Qt::WindowShortcut, handler);
        shortcut(keys, FullScreen, Qt::WindowShortcut, std::move(handler));
    };
    window(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Button5Click(); });
    window(QKeySequence(Qt::Key_F11), [this] { toggleFullScreen(); });
    window(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { SeekBy(-5); });
    window(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { SeekBy(5); });
    window(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { KivButton3Click(); });
    window(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { KivButton4Click(); });
    // The volume: + (or =, the same key unshifted) and -, on either keypad.
    for (const auto key : {Qt::Key_Plus, Qt::Key_Equal})
        for (const auto pad : {Qt::NoModifier, Qt::KeypadModifier})
            window(QKeySequence(pad | key), [this] { stepVolume(1); });
    for (const auto pad : {Qt::NoModifier, Qt::KeypadModifier})
        window(QKeySequence(pad | Qt::Key_Minus), [this] { stepVolume(-1); });
    shortcut(QKeySequence(Qt::Key_Escape), FullScreen, Qt::WindowShortcut,
             [this] { leaveFullScreen(); });
    // Finding an entry, in the window (the playlist is not in full screen).
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, Qt::WindowShortcut, [this] { OpenFind(); });
    shortcut(QKeySequence(Qt::Key_F3), this, Qt::WindowShortcut, [this] { FindNext(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this, Qt::WindowShortcut,
             [this] { FindNext(false); });
    // In the grid, on its selected row.
    const auto grid = [&](QKeySequence keys, std::function<void()> handler) {
        shortcut(keys, FileGrid, Qt::WidgetShortcut, std::move(handler));
    };
    grid(QKeySequence(Qt::Key_Return), [this] { FileGridDblClick(); });
    grid(QKeySequence(Qt::Key_Enter), [this] { FileGridDblClick(); });
    grid(QKeySequence(Qt::Key_Delete), [this] { Button6Click(); });
    grid(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { Button8Click(); });
    grid(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { Button9Click(); });

    // Tab leaves the grid for the next control rather than going from cell to cell.
    FileGrid->setTabKeyNavigation(false);
    // Tab goes through the controls as the eye does: the pictures' names,
    // the transport buttons, the playlist, its buttons, the play modes.
    const QList<QWidget*> order = {RadioButton1, RadioButton2, RadioButton3, RadioButton6,
                                   RadioButton4, RadioButton5, KivButton3,   KivButton1,
                                   KivButton2,   KivButton4,   FileGrid,     Button5,
                                   Button6,      Button7,      Button8,      Button9,
                                   Button10,     CheckBox3,    CheckBox1,    CheckBox2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool TForm1::keyEvent(QObject* watched, const QKeyEvent& key) {
    // The grid would take Space to select, and the full-screen picture has
    // no controls to take it: in the player it plays and pauses.
    if ((watched == FileGrid || watched == FullScreen) && key.key() == Qt::Key_Space &&
        key.modifiers() == Qt::NoModifier) {
        if (!key.isAutoRepeat()) runGuarded([this] { TogglePlayback(); });
        return true;
    }
    return false;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Space reaches the window when no control took it: buttons and text
    // fields keep their own Space.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) runGuarded([this] { TogglePlayback(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kelvari::app
