// Adding 1000 files each of MP3, raw AAC and M4A to the playlist through the
// add command of the real window: measuring each file (off the window's
// thread), the duplicate check, saving the playlist file and rebuilding the
// view. The budget is 1 ms a file, all included.
#include "bench_support.h"
#include "main_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct ListDialog : kelvari::app::FileDialog {
    QStringList files;
    QStringList openFiles(QWidget*, const QStringList&) override { return files; }
};
struct QuietBoxes : kelvari::app::MessageBoxes {
    void plain(const QString&) override {}
    void systemError(const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void errorReport(const QString&) override {}
};
struct NoFileManager : kelvari::app::FileManager {
    void showItem(const QString&) override {}
};

} // namespace

// Median ms a file over 5 adds of `files` to an empty playlist; -1 on failure.
double add_ms_a_file(const QStringList& files) {
    ListDialog dialog;
    dialog.files = files;
    QuietBoxes boxes;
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
    return 0;
}
