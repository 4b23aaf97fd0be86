// The main window's controls in their fixed places, sizes, texts and settings.
#include "main_window.h"

#include "playlist_grid.h"
#include "resources.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kelvari::app {
namespace {

// Playlist cells are separated by vertical lines only.
class VerticalLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// Where the picture `name` is drawn at twice its size ("play@2x.bmp").
QString sharp_path(const char* name) {
    QString path = resources::path(name);
    path.insert(path.lastIndexOf(u'.'), QStringLiteral("@2x"));
    return path;
}

template <typename W> W* place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QRadioButton* radio(QWidget* parent, const char* text, int left) {
    return place(new QRadioButton(QString::fromUtf8(text), parent), left, 3, 65, 17);
}

QCheckBox* check(QWidget* parent, const char* text, int left, int width) {
    return place(new QCheckBox(QString::fromUtf8(text), parent), left, 564, width, 17);
}

QPushButton* icon_button(QWidget* parent, const char* hint, const char* icon, int left) {
    auto* b = place(new QPushButton(parent), left, 536, 39, 25);
    b->setToolTip(QString::fromUtf8(hint));
    b->setAccessibleName(QString::fromUtf8(hint));
    // The icon at twice its size too, for screens with two device pixels a point.
    QIcon picture;
    picture.addFile(resources::path(icon), QSize(16, 16));
    picture.addFile(sharp_path(icon), QSize(32, 32));
    b->setIcon(picture);
    b->setIconSize(QSize(16, 16));
    return b;
}

controls::TKivButton* kiv_button(QWidget* parent, const char* strip, int left, bool fade) {
    auto* b = new controls::TKivButton(parent);
    b->SetPicture(controls::KivPicture(QImage(resources::path(strip))));
    b->SetPicture2x(sharp_path(strip));
    b->Setani(fade);
    b->move(left, 550);
    return b;
}

} // namespace

void TForm1::buildControls() {
    setWindowTitle(QStringLiteral("Kelvari-音乐播放器 v1.0"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(757, 585);
    QIcon icon;
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/kelvari-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    RadioButton1 = radio(this, "大海", 33);
    RadioButton2 = radio(this, "心之环", 97);
    RadioButton3 = radio(this, "神秘宇宙", 171);
    RadioButton6 = radio(this, "乐动空间", 255);
    RadioButton4 = radio(this, "色彩律动", 339);
    RadioButton5 = radio(this, "随机", 424);
    SceneGroup = new QButtonGroup(this);
    for (auto* r :
         {RadioButton1, RadioButton2, RadioButton3, RadioButton6, RadioButton4, RadioButton5})
        SceneGroup->addButton(r);
    RadioButton1->setChecked(true);

    Panel1 = place(new QWidget(this), 0, 24, 512, 512);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);
    PaintBox2 = place(new VisualSurface(Panel1), 0, 0, 512, 512);
    FullScreen = new FullScreenPicture(this);

    ProgressBar1 = place(new QProgressBar(this), 0, 535, 512, 11);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    QPalette red = ProgressBar1->palette();
    red.setColor(QPalette::Highlight, Qt::red);
    ProgressBar1->setPalette(red);

    // The label grows with its text, so a long time is never cut off.
    Label1 = place(new QLabel(QStringLiteral("00:00 / 00:00"), this), 7, 550, 66, 13);
    Label1->resize(std::max(66, Label1->sizeHint().width()), 13);

    KivButton3 = kiv_button(this, "previous.bmp", 192, true);
    KivButton1 = kiv_button(this, "play.bmp", 240, false);
    KivButton2 = kiv_button(this, "pause.bmp", 240, false);
    KivButton2->hide();
    KivButton4 = kiv_button(this, "next.bmp", 290, true);

    FileGrid = place(new PlaylistGrid(FileList, this), 515, 0, 241, 536);
    FileGrid->verticalHeader()->hide();
    // Every row one height: the view then lays out any number of them at once.
    FileGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FileGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FileGrid->horizontalHeader()->setSectionsClickable(true);
    FileGrid->horizontalHeader()->setHighlightSections(false);
    FileGrid->setColumnWidth(0, 34);
    FileGrid->setColumnWidth(1, 138);
    FileGrid->setColumnWidth(2, 58);
    FileGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FileGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FileGrid->setShowGrid(false);
    FileGrid->setItemDelegate(new VerticalLinesDelegate(FileGrid));
    FileGrid->verticalHeader()->setDefaultSectionSize(18);
    FileGrid->setCurrentCell(0, 0);

    Button5 = icon_button(this, "加入音乐文件", "plus.png", 518);
    Button6 = icon_button(this, "移去选中文件", "minus.png", 558);
    Button7 = icon_button(this, "清空播放列表", "trash.png", 597);
    Button8 = icon_button(this, "选中文件向上移", "up.png", 636);
    Button9 = icon_button(this, "选中文件向下移", "down.png", 675);
    Button10 = icon_button(this, "打开选中文件目录", "folder.png", 714);

    CheckBox3 = check(this, "整体重复", 523, 81);
    CheckBox1 = check(this, "单曲重复", 603, 81);
    CheckBox2 = check(this, "随机播放", 679, 76);

    Button1 = place(new QPushButton(QStringLiteral("Button1"), this), 96, 552, 75, 25);
    Button1->hide();

    // The colour-rhythm scene's tiles, never shown themselves.
    Image1 = place(new QLabel(this), 0, 488, 512, 10);
    Image1->setPixmap(QPixmap(resources::path("tiles.png")));
    Image1->hide();

    // What a screen reader calls each control that shows no text of its own.
    KivButton3->setAccessibleName(QStringLiteral("Previous"));
    KivButton1->setAccessibleName(QStringLiteral("Play"));
    KivButton2->setAccessibleName(QStringLiteral("Pause"));
    KivButton4->setAccessibleName(QStringLiteral("Next"));
    FileGrid->setAccessibleName(QStringLiteral("播放列表"));
    ProgressBar1->setAccessibleName(QStringLiteral("播放进度"));
    PaintBox2->setAccessibleName(QStringLiteral("音乐画面"));
    Label1->setAccessibleName(QStringLiteral("播放时间"));

    Timer1.setInterval(33);
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer2.setInterval(50);
    // The desktop's sound is drawn at the pace of a track's.
    desktop_timer_.setInterval(Timer1.interval());
    desktop_timer_.setTimerType(Qt::PreciseTimer);
}

} // namespace kelvari::app
