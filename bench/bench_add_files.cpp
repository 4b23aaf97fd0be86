// Adding 1000 MP3 files to the playlist through the add command of the real
// window: measuring each file, the duplicate check, saving the playlist file
// and rebuilding the view. The budget is 1 ms a file, all included.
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    ListDialog dialog;
    for (const auto& f : kelvari::bench::library("mp3", "-c:a libmp3lame -b:a 192k"))
        dialog.files << QString::fromStdString(f);
    QuietBoxes boxes;
    NoFileManager files;

    std::vector<double> per_file_ms;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir;
        const QString playlist = dir.filePath("User.kiv");
        kelvari::app::TForm1 form(
            {&boxes, BASS_GetVersion, [&] { return playlist; }, &dialog, &files});
        const auto t0 = std::chrono::steady_clock::now();
        form.Button5Click();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        if (form.FileList.size() != dialog.files.size()) return 1;
        per_file_ms.push_back(ms / double(dialog.files.size()));
    }
    std::sort(per_file_ms.begin(), per_file_ms.end());
    std::printf("adding %lld MP3 files: %.3f ms a file, median of 5 (all runs %.3f .. %.3f)\n",
                static_cast<long long>(dialog.files.size()), per_file_ms[2], per_file_ms.front(),
                per_file_ms.back());
    return 0;
}
