// The real window with a playlist of 100 000 entries (links to one short
// WAV): the time from making the window to the list shown, how long each
// editing command holds the window's thread (remove, move up, move down, a
// row drag, adding one file, each sort), each frame of paging through the
// grid from top to bottom with the keyboard, each keystroke of a find, and
// the peak resident memory of the real program over that list.
// Budgets: start-up with the list shown 1 s; each editing command 50 ms;
// every page drawn, and every keystroke of a find answered, within 16 ms;
// peak memory 45 MB + 25 MB for the list. A sort has no budget: its longest
// pause is the figure to know.
//
//   xvfb-run -a build/bench/bench_big_list [ENTRIES]
#include "longest_wait.h"
#include "main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_of(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

long peak_kb(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // A file takes at most 65 000 links: one WAV for every 50 000 entries.
    const auto original = [&](int i) { return root + "/one" + std::to_string(i / 50000) + ".wav"; };
    std::filesystem::create_directories(root + "/music");
    QStringList lines;
    for (int i = 0; i < entries; ++i) {
        if (i % 50000 == 0) kelvari::bench::write_short_wav(original(i));
        // Names as long as a collection's, in no order, with durations.
        const QString name = QStringLiteral("Artist %1 - 歌曲 %2 (Live).wav")
                                 .arg((i * 7919) % 997)
                                 .arg(qint64(i) * 104729 % entries);
        const std::string path = root + "/music/" + name.toStdString();
        std::filesystem::create_hard_link(original(i), path);
        lines << name + QStringLiteral("|%1:%2|").arg(i % 7).arg(i % 60, 2, 10, QChar(u'0')) +
                     QString::fromStdString(path);
    }
    const QString playlist = dir.filePath("User.kiv");
    kelvari::bench::QuietBoxes boxes;

    // Start-up: the window made, shown, its playlist read and shown.
    std::vector<double> startups;
    for (int run = 0; run < 3; ++run) {
        kelvari::playlist::WritePlaylistFile(playlist, lines,
                                             kelvari::playlist::TextEncoding::Utf8);
        QElapsedTimer t;
        t.start();
        kelvari::app::TForm1 form({&boxes, BASS_GetVersion, [&] { return playlist; }});
        form.show();
        while (form.FileGrid->rowCount() != entries)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QApplication::processEvents();
        startups.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%d entries\n", entries);
    std::printf("start-up to the list shown: median %.0f ms (runs %.0f, %.0f, %.0f)\n",
                median(startups), startups[0], startups[1], startups[2]);

    kelvari::playlist::WritePlaylistFile(playlist, lines, kelvari::playlist::TextEncoding::Utf8);
    lines.clear();
    auto owned = std::make_unique<kelvari::app::TForm1>(
        kelvari::app::Seams{&boxes, BASS_GetVersion, [&] { return playlist; }});
    kelvari::app::TForm1& form = *owned;
    form.show();
    while (form.FileGrid->rowCount() != entries)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // The longest the window's loop goes without an answer, from just before
    // each command until the check of the files that follows it has been
    // answered (an add's own measuring runs the loop meanwhile) and a sort
    // worked out off the thread has been put in place, ticked every 2 ms;
    // and the command's own time.
    const auto command = [&](const char* name, const std::function<void()>& work) {
        std::vector<double> pauses, times;
        for (int run = 0; run < 5; ++run) {
            form.selectGridRow(entries / 2);
            QApplication::processEvents();
            kelvari::test::LongestWait wait(2);
            QApplication::processEvents(); // its first tick starts the count
            times.push_back(ms_of(work));
            QElapsedTimer settle;
            settle.start();
            while (form.checkingFiles() || form.sorting() || settle.elapsed() < 100)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            pauses.push_back(double(wait.ms()));
        }
        std::printf(
            "  %-14s longest pause: median %5.1f ms, worst %5.1f ms (the command took %5.1f ms)\n",
            name, median(pauses), *std::max_element(pauses.begin(), pauses.end()), median(times));
    };
    std::printf("the window's thread held by each command (budget 50 ms):\n");
    command("remove", [&] { form.Button6Click(); });
    command("move up", [&] { form.Button8Click(); });
    command("move down", [&] { form.Button9Click(); });
    command("row drag", [&] { form.MoveEntry(entries / 3, entries / 3 + 1000); });
    int added = 0;
    command("add one file", [&] {
        const std::string path = root + "/new" + std::to_string(added++) + ".wav";
        kelvari::bench::write_short_wav(path);
        form.AddFiles({QString::fromStdString(path)}, false);
    });
    std::printf("the window's thread held by each sort:\n");
    command("sort by name", [&] { form.SortPlaylist(kelvari::playlist::SortKey::Name); });
    command("sort by path", [&] { form.SortPlaylist(kelvari::playlist::SortKey::Path); });
    command("by duration", [&] { form.SortPlaylist(kelvari::playlist::SortKey::Duration); });
    command("reverse", [&] { form.ReversePlaylist(); });

    // A find typed key by key, each answer drawn, then gone on from with F3:
    // the first keystroke after the list changed also gathers the names.
    form.OpenFind();
    // A person's first key comes a moment after the field opens.
    QElapsedTimer opened;
    opened.start();
    while (opened.elapsed() < 200)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::vector<double> keys;
    const auto answered = [&](const std::function<void()>& keystroke) {
        keys.push_back(ms_of([&] {
            keystroke();
            form.FileGrid->viewport()->repaint();
        }));
    };
    const auto type = [&](const QString& text) {
        for (const QChar c : text)
            answered([&] { QTest::keyClick(form.FindEdit, c.toLatin1()); });
    };
    type(QStringLiteral("live) 9"));
    const double first_key = keys.front();
    for (int i = 0; i < 10; ++i)
        answered([&] { QTest::keyClick(form.FindEdit, Qt::Key_F3); });
    type(QStringLiteral("87x"));
    for (int i = 0; i < 4; ++i)
        answered([&] { QTest::keyClick(form.FindEdit, Qt::Key_Backspace); });
    std::printf("find, %zu keystrokes: median %.2f ms, worst %.2f ms, the first %.2f ms "
                "(budget 16 ms)\n",
                keys.size(), median(keys), *std::max_element(keys.begin(), keys.end()), first_key);
    form.CloseFind();

    // Paging through the grid from the top, each page drawn before the next.
    form.FileGrid->setFocus();
    form.selectGridRow(1);
    QApplication::processEvents();
    std::vector<double> pages;
    while (form.currentGridRow() < form.FileGrid->rowCount()) {
        pages.push_back(ms_of([&] {
            QTest::keyClick(form.FileGrid, Qt::Key_PageDown);
            form.FileGrid->viewport()->repaint();
        }));
    }
    std::printf("paging to the bottom: %zu pages, median %.2f ms, worst %.2f ms (budget 16 ms)\n",
                pages.size(), median(pages), *std::max_element(pages.begin(), pages.end()));
    std::printf("this bench's own peak resident memory: %.1f MB\n", double(peak_kb()) / 1024);

    // The real program over the list as the commands left it (beside a copy
    // of it, where it keeps its playlist), once it has had time to show it.
    owned.reset(); // lets go of the playlist
    const QString program = dir.filePath("kelvari");
    QFile::copy(QCoreApplication::applicationDirPath() + "/../app/kelvari", program);
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(program, {});
    if (!player.waitForStarted()) {
        std::printf("the program did not start\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 8000 && player.state() == QProcess::Running)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const long player_peak = peak_kb(std::to_string(player.processId()));
    player.kill();
    player.waitForFinished();
    std::printf("the program's peak resident memory with the list: %.1f MB (budget 70 MB)\n",
                double(player_peak) / 1024);
    return 0;
}
