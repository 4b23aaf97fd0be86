// Adding 1000 files each of MP3, raw AAC and M4A to the playlist through the
// add command of the real window: measuring each file (off the window's
// thread), the duplicate check, saving the playlist file and rebuilding the
// view. The budget is 1 ms a file, all included.
//
// Then albums of 74 minutes in one FLAC with a cue sheet of 20 tracks: one,
// and 100 at once.
//
// Then a folder of 20 000 files added to a playlist of 20 000 entries, and
// the same files listed by an M3U playlist, with the window's event loop
// timed all through it: the longest time the window did not answer (budget
// 200 ms), and how long the add took.
#include "bench_support.h"
#include "longest_wait.h"
#include "main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using kelvari::bench::ListDialog;
using kelvari::bench::NoFileManager;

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

struct BigAdd {
    double longest_wait_ms = -1; // -1 on failure
    double took_ms = 0;
};

// The longest wait of the window's event loop while a folder of `each`
// files (or, `as_playlist`, an M3U listing them) is added to a playlist of
// `each` entries.
BigAdd big_add(int each, bool as_playlist) {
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
    QString added = dir.filePath("new");
    if (as_playlist) {
        // As other players write it: a line of what each entry is, then its
        // path relative to the playlist's folder.
        added = dir.filePath("new.m3u8");
        QFile m3u(added);
        if (!m3u.open(QIODevice::WriteOnly)) return {};
        m3u.write("#EXTM3U\n");
        for (int i = 0; i < each; ++i)
            m3u.write("#EXTINF:0,Track " + QByteArray::number(i) + "\nnew/" +
                      QByteArray::number(i) + ".wav\n");
    }
    kelvari::test::LongestWait wait;
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = form.AddFiles({added}, true);
    BigAdd measured;
    measured.took_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (result.added != each) return measured;
    measured.longest_wait_ms = double(wait.ms());
    return measured;
}

// An album of 74 minutes in one FLAC with a sheet of 20 tracks beside it,
// `albums` times over (each in a folder of its own, the FLAC a link to one
// file): the time one add of all the sheets took, in ms; -1 on failure.
double add_albums(int albums) {
    const std::string flac = kelvari::bench::work_dir() + "/album74.flac";
    if (!std::filesystem::exists(flac) &&
        std::system(("ffmpeg -nostdin -v error -y -f lavfi -i "
                     "\"sine=frequency=441:sample_rate=44100:duration=4440\" -ac 2 -c:a flac " +
                     flac)
                        .c_str()) != 0)
        return -1;
    QTemporaryDir dir;
    QStringList sheets;
    for (int a = 0; a < albums; ++a) {
        const std::string folder = dir.path().toStdString() + "/" + std::to_string(a);
        std::filesystem::create_directories(folder);
        std::filesystem::create_hard_link(flac, folder + "/album.flac");
        std::string sheet =
            "PERFORMER \"Singer\"\r\nTITLE \"Album\"\r\nFILE \"album.wav\" WAVE\r\n";
        for (int t = 0; t < 20; ++t) {
            const int at = t * 222; // seconds: 20 tracks of 3:42
            char index[64];
            std::snprintf(index, sizeof index, "%02d:%02d:%02d", at / 60, at % 60, t % 75);
            sheet += "  TRACK " + std::to_string(t + 1) + " AUDIO\r\n    TITLE \"Track " +
                     std::to_string(t + 1) + "\"\r\n    INDEX 01 " + index + "\r\n";
        }
        QFile file(QString::fromStdString(folder + "/album.cue"));
        if (!file.open(QIODevice::WriteOnly)) return -1;
        file.write(sheet.data(), qint64(sheet.size()));
        sheets << file.fileName();
    }
    ListDialog dialog;
    dialog.files = sheets;
    kelvari::bench::QuietBoxes boxes;
    NoFileManager manager;
    const QString playlist = dir.filePath("User.kiv");
    kelvari::app::TForm1 form(
        {&boxes, BASS_GetVersion, [&] { return playlist; }, &dialog, &manager});
    const auto t0 = std::chrono::steady_clock::now();
    form.Button5Click();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return form.FileList.size() == 20 * albums ? ms : -1;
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
    for (const int albums : {1, 100}) {
        std::vector<double> took;
        for (int run = 0; run < 3; ++run) {
            const double ms = add_albums(albums);
            if (ms < 0) return 1;
            took.push_back(ms);
        }
        std::sort(took.begin(), took.end());
        std::printf("adding %d album%s of 74 minutes in one FLAC with a sheet of 20 tracks: "
                    "%.1f ms (median of 3)\n",
                    albums, albums > 1 ? "s" : "", took[1]);
    }
    for (const bool as_playlist : {false, true}) {
        std::vector<double> waits, took;
        for (int run = 0; run < 3; ++run) {
            const BigAdd add = big_add(20000, as_playlist);
            if (add.longest_wait_ms < 0) return 1;
            waits.push_back(add.longest_wait_ms);
            took.push_back(add.took_ms);
        }
        std::sort(waits.begin(), waits.end());
        std::sort(took.begin(), took.end());
        std::printf("adding %s to 20000 entries: the window waited at most %.0f ms (median of 3; "
                    "runs %.0f, %.0f, %.0f), the add took %.0f ms\n",
                    as_playlist ? "an M3U of 20000 files" : "a folder of 20000 files", waits[1],
                    waits[0], waits[1], waits[2], took[1]);
    }
    return 0;
}
