// Music on the native PipeWire output at a 256-frame cycle (5.8 ms) while
// 20 000 files are added through the real window's add command: a ramp that
// names its frames plays, and a capture of the sink's monitor counts every
// break in it (a block lost or repeated, or a gap). Meanwhile the window's
// thread takes the picture's samples and spectrum 30 times a second, as the
// frame loop does. Also prints the longest the device callback waited for a
// lock, and how long the add took. Each round is followed by one as long
// without the add, so that breaks the machine makes on its own (a busy
// machine, where the server's thread is not real-time) stand apart.
//   bench_add_dropouts [ROUNDS]
#include "audio_library.h"
#include "bench_support.h"
#include "main_window.h"
#include "private_pipewire.h"
#include "sink_probe.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

using kelvari::bench::ListDialog;
using kelvari::bench::NoFileManager;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvari::test::PrivatePipeWire session({"sink_a"});
    if (!session.running()) {
        std::fprintf(stderr, "no PipeWire session could be started\n");
        return 1;
    }
    // At the tracks' own rate, so that the ramp's frames pass unchanged.
    session.force("rate", 44100);
    session.force("quantum", 256);
    QApplication app(argc, argv);
    const std::string ramp = session.file("ramp.wav");
    kelvari::test::write_wav(ramp, 40 * 44100, kelvari::test::ramp_sample);
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool adding = round % 2 == 0;
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        const std::string wav = root + "/one.wav";
        kelvari::bench::write_short_wav(wav); // the files are links to it
        std::filesystem::create_directories(root + "/new");
        for (int i = 0; i < 20000; ++i)
            std::filesystem::create_hard_link(wav, root + "/new/" + std::to_string(i) + ".wav");
        ListDialog dialog; // nothing is chosen through it
        kelvari::bench::QuietBoxes boxes;
        NoFileManager manager;
        const QString playlist = dir.filePath("User.kiv");
        kelvari::app::TForm1 form(
            {&boxes, BASS_GetVersion, [&] { return playlist; }, &dialog, &manager});
        kelvari::test::SinkProbe probe("sink_a");
        kelvari::test::wait_until([&] { return probe.buffers() > 0; }, 5s);
        const HSTREAM h = BASS_StreamCreateFile(0, ramp.c_str(), 0, 0, 0);
        if (h == 0 || !BASS_ChannelPlay(h, 0)) return 1;
        kelvari::test::wait_until([&] { return probe.last_ramp_frame() > 44100; }, 5s);
        QTimer frames;
        frames.setTimerType(Qt::PreciseTimer);
        QObject::connect(&frames, &QTimer::timeout, [h] {
            std::uint32_t wave[512];
            float spectrum[512];
            BASS_ChannelGetData(h, wave, 2048);
            BASS_ChannelGetData(h, spectrum, BASS_DATA_FFT1024);
        });
        frames.start(33);
        const auto t0 = std::chrono::steady_clock::now();
        int added = 0;
        if (adding)
            added = form.AddFiles({dir.filePath("new")}, true).added;
        else
            kelvari::test::wait_until(
                [] {
                    QCoreApplication::processEvents();
                    return false;
                },
                800ms);
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        kelvari::test::wait_until(
            [] {
                QCoreApplication::processEvents();
                return false;
            },
            1s);
        frames.stop();
        const std::int64_t heard = probe.last_ramp_frame();
        BASS_StreamFree(h);
        std::printf("round %d, %s: %d files added in %.0f ms; %.1f s of the ramp heard, %d breaks; "
                    "the mix waited for a lock at most %u us\n",
                    round / 2 + 1, adding ? "adding" : "no add", added, took, double(heard) / 44100,
                    probe.ramp_breaks(), KELVARI_GetMixLockWait());
        std::fflush(stdout);
    }
    session.force("quantum", 0);
    session.force("rate", 0);
    return 0;
}
