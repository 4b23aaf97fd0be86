// The frame timing of the real window around gapless joins: a list of
// 6-second MP3s plays through by itself (SDL's dummy output, in real time),
// each next track prepared 5 s before the end and joined when heard. Every
// frame tick is timed; a tick late by more than 5 ms within half a second
// after a preparation starts or a join is taken up breaks the budget. The
// same figures for all other ticks are printed beside them, as the machine's
// own noise.
//
// With "album", the tracks are those of one FLAC with a cue sheet, each
// going on from the decoding of the one before: the same figures for a
// boundary within a file, against the joins of files.
//
//   xvfb-run -a build/bench/bench_joins [album] [TRACKS]
#include "bench_support.h"
#include "main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct Figures {
    double worst = 0, p99 = 0;
    std::size_t ticks = 0;
};

Figures figures(std::vector<double> late) {
    Figures f;
    f.ticks = late.size();
    if (late.empty()) return f;
    std::sort(late.begin(), late.end());
    f.worst = late.back();
    f.p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    return f;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    const bool album = argc > 1 && std::string(argv[1]) == "album";
    const int tracks = argc > 1 + album ? std::max(2, std::atoi(argv[1 + album])) : 6;
    QStringList lines;
    if (album) {
        const QString path = QString::fromStdString(kelvari::bench::make_track(
            "joins_album" + std::to_string(tracks) + ".flac", 6.0 * tracks, "-c:a flac"));
        for (int i = 0; i < tracks; ++i)
            lines << kelvari::playlist::MakeTrackLine(
                "Track " + QString::number(i + 1), "00:06", path,
                {i + 1, i * 6 * 75, i + 1 < tracks ? (i + 1) * 6 * 75 : -1, {}, {}});
    }
    for (int i = 0; i < tracks && !album; ++i) {
        const std::string path = kelvari::bench::make_track("join" + std::to_string(i) + ".mp3",
                                                            6.0, "-c:a libmp3lame -b:a 192k");
        lines << QString::fromStdString("join" + std::to_string(i) + ".mp3|00:06|" + path);
    }
    QTemporaryDir dir;
    const QString playlist = dir.filePath("User.kiv");
    kelvari::playlist::WritePlaylistFile(playlist, lines, kelvari::playlist::TextEncoding::Utf8);
    kelvari::bench::QuietBoxes boxes;
    kelvari::app::TForm1 form({&boxes, BASS_GetVersion, [&] { return playlist; }});

    QElapsedTimer clock;
    clock.start();
    std::vector<double> ticks;               // ms, each after the window's own tick handler
    std::vector<double> preparations, joins; // ms: when each was first seen at a tick
    int opened = 0;
    bool preparing = false;
    QObject::connect(&form.Timer1, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        ticks.push_back(now);
        const bool prepared = form.preparedIndex() >= 0;
        if (prepared && !preparing) preparations.push_back(now);
        preparing = prepared;
        if (form.tracks_opened != opened) {
            if (opened > 0) joins.push_back(now);
            opened = form.tracks_opened;
        }
    });
    form.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (opened > 0 && form.song == 0 && !form.advancing()) app.quit();
    });
    poll.start(100);
    app.exec();
    if (opened != tracks) {
        std::printf("played %d of %d tracks without a break\n", opened, tracks);
        return 1;
    }

    // How late each tick came, sorted by what happened in the half second before it.
    std::vector<double> after_preparation, after_join, elsewhere;
    const double interval = form.Timer1.interval();
    const auto within = [&](const std::vector<double>& events, double tick) {
        return std::any_of(events.begin(), events.end(),
                           [&](double e) { return tick >= e && tick - e <= 500; });
    };
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double late = std::max(0.0, ticks[i] - ticks[i - 1] - interval);
        if (within(joins, ticks[i]))
            after_join.push_back(late);
        else if (within(preparations, ticks[i]))
            after_preparation.push_back(late);
        else
            elsewhere.push_back(late);
    }
    std::printf("%d %s: %zu preparations, %zu joins (budget: no tick near them later than "
                "5 ms)\n",
                tracks, album ? "tracks of one FLAC" : "MP3 files", preparations.size(),
                joins.size());
    const auto print = [](const char* what, const std::vector<double>& late) {
        const Figures f = figures(late);
        std::printf("  %-34s %4zu ticks, latest %5.1f ms late, p99 %5.1f ms\n", what, f.ticks,
                    f.worst, f.p99);
    };
    print("within 0.5 s after a preparation:", after_preparation);
    print("within 0.5 s after a join:", after_join);
    print("all other ticks (the machine):", elsewhere);
    return 0;
}
