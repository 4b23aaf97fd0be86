// Finding an entry of the playlist by its name: the find field over the grid.
#include "main_window.h"

#include "playlist_grid.h"

namespace kelvari::app {

void TForm1::OpenFind() {
    FindEdit->show();
    FindEdit->raise();
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

void TForm1::CloseFind() {
    FindEdit->hide();
    // The grid's keys act on the entry found: Enter plays it.
    FileGrid->setFocus(Qt::OtherFocusReason);
}

void TForm1::findTyped() {
    if (!finder_) finder_.emplace(FileList);
    // Each change of the text looks from the top, so the first entry that
    // holds it is the one shown.
    showFound(finder_->find(FindEdit->text(), 0));
}

void TForm1::FindNext(bool forward) {
    if (FindEdit->text().isEmpty()) return OpenFind();
    if (!finder_) finder_.emplace(FileList);
    const int selected = currentGridRow() - 1;
    showFound(finder_->find(FindEdit->text(), forward ? selected + 1 : selected - 1, forward));
}

void TForm1::showFound(qsizetype index) {
    // A text that no name holds shows in the field, and the selection stays.
    const bool found = index >= 0 || FindEdit->text().isEmpty();
    QPalette palette = FindEdit->palette();
    palette.setColor(QPalette::Base,
                     found ? FileGrid->palette().color(QPalette::Base) : QColor(255, 214, 214));
    FindEdit->setPalette(palette);
    if (index < 0) return;
    selectGridRow(int(index) + 1);
    FileGrid->scrollTo(FileGrid->currentIndex(), QAbstractItemView::PositionAtCenter);
}

} // namespace kelvari::app
