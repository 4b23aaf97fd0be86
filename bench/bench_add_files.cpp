// Adding 1000 files each of MP3, raw AAC and M4A to the playlist through the
// add command of the real window: measuring each file (off the window's
// thread), the duplicate check, saving the playlist file and rebuilding the
// view. The budget is 1 ms a file, all included.
//
// Then a folder of 20 000 files added to a playlist of 20 000 entries, with
// the window's event loop timed all through it: the longest time the window
// did not answer (budget 200 ms).
#include "bench_support.h"
#include "longest_wait.h"
#include "main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <filesystem>

#include <algorithm>
#include <cstdio>

namespace {

struct ListDialog : kelvari::app::FileDialog {
    QStringList files;
    QStringList openFiles(QWidget*, const QStringList&) override { return files; }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};
struct NoFileManager : kelvari::app::FileManager {
    void showItem(const QString&) override {}
};

} // namespace

// Median ms a file over 5 adds of `files` to an empty playlist; -1 on failure.
double add_ms_a_file(const QStringList& files) {
    ListDialog dialog;
    dialog.files = files;
    kelvari::bench::QuietBoxes boxes;
    NoFileManager manager;
    std::vector<double> per_file_ms;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir;
        const QString playlist = dir.filePath("User.kiv");
        kelvari::app::TForm1 form(
            {&boxes, BASS_GetVersion, [&] { return playlist; }, &dialog, &manager});
        const auto t0 = std::chrono::steady_clock::now();
        form.Button5Click();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        if (form.FileList.size() != files.size()) return -1;
        per_file_ms.push_back(ms / double(files.size()));
    }
    std::sort(per_file_ms.begin(), per_file_ms.end());
    return per_file_ms[2];
}

// The longest wait of the window's event loop, in ms, while a folder of
// `each` files is added to a playlist of `each` entries; -1 on failure.
double big_add_longest_wait_ms(int each) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string wav = root + "/one.wav";
    kelvari::bench::write_short_wav(wav); // the files are links to it
    std::filesystem::create_directories(root + "/listed");
    std::filesystem::create_directories(root + "/new");
    QStringList lines;
    for (int i = 0; i < each; ++i) {
        const std::string listed = root + "/listed/" + std::to_string(i) + ".wav";
        std::filesystem::create_hard_link(wav, listed);
        std::filesystem::create_hard_link(wav, root + "/new/" + std::to_string(i) + ".wav");
        const QString path = QString::fromStdString(listed);
        lines << QString::number(i) + ".wav|00:00|" + path;
    }
    ListDialog dialog;
    kelvari::bench::QuietBoxes boxes;
    NoFileManager manager;
    const QString playlist = dir.filePath("User.kiv");
    kelvari::app::TForm1 form(
        {&boxes, BASS_GetVersion, [&] { return playlist; }, &dialog, &manager});
    form.FileList = lines;
    form.LoadFILE();
    kelvari::test::LongestWait wait;
    const auto result = form.AddFiles({dir.filePath("new")}, true);
    const qint64 longest = wait.ms();
    if (result.added != each) return -1;
    return double(longest);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    const struct {
        const char* name;
        const char* ext;
        const char* codec;
    } kinds[] = {{"MP3", "mp3", "-c:a libmp3lame -b:a 192k"},
                 {"raw AAC", "aac", "-c:a aac -b:a 192k"},
                 {"M4A", "m4a", "-c:a aac -b:a 192k"}};
    for (const auto& kind : kinds) {
        QStringList files;
        for (const auto& f : kelvari::bench::library(kind.ext, kind.codec))
            files << QString::fromStdString(f);
        const double ms = add_ms_a_file(files);
        if (ms < 0) return 1;
        std::printf("adding %lld %s files: %.3f ms a file (median of 5)\n",
                    static_cast<long long>(files.size()), kind.name, ms);
    }
    std::vector<double> waits;
    for (int run = 0; run < 3; ++run) {
        const double ms = big_add_longest_wait_ms(20000);
        if (ms < 0) return 1;
        waits.push_back(ms);
    }
    std::sort(waits.begin(), waits.end());
    std::printf("adding a folder of 20000 files to 20000 entries: the window waited at most "
                "%.0f ms (median of 3; runs %.0f, %.0f, %.0f)\n",
                waits[1], waits[0], waits[1], waits[2]);
    return 0;
}
