// The real window with a playlist of 100 000 entries (links to one short
// WAV): the time from making the window to the list shown, how long each
// editing command holds the window's thread (remove, move up, move down, a
// row drag, adding one file), each frame of paging through the grid from top
// to bottom with the keyboard, and the peak resident memory of the real
// program over that list.
// Budgets: start-up with the list shown 1 s; each command 50 ms; every page
// drawn within 16 ms; peak memory 45 MB + 25 MB for the list.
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
        const std::string path = root + "/music/" + std::to_string(i) + ".wav";
        std::filesystem::create_hard_link(original(i), path);
        lines << QString::number(i) + ".wav|00:00|" + QString::fromStdString(path);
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
    // answered (an add's own measuring runs the loop meanwhile), ticked every
    // 2 ms; and the command's own time.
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
            while (form.checkingFiles() || settle.elapsed() < 100)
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
