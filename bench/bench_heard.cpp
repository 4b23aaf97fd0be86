// How far the position the player reports (which the pictures, the progress
// bar, the time label and MPRIS follow) is from the sample the device plays,
// on each output path, at three sizes of the sound server's cycle: a PipeWire
// session of the bench's own, a click track, the sink's monitor timed by the
// server (sink_probe.h). mpv, another player sharing no code with ours,
// plays the same track on the same session and capture as the reference.
// Prints, per path and cycle, the mean error, the worst, and the spread
// (half of max - min) in ms.
//   bench_heard [CLICKS_SECONDS [GRAPH_RATE]]   (the rate: 44100 unless given; 0, the server's own)
#include "audio_library.h"
#include "heard_position.h"
#include "mpv_reference.h"
#include "private_pipewire.h"
#include "sink_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

void print_row(const char* name, int quantum, const std::vector<double>& errors) {
    if (errors.empty()) {
        std::printf("%-24s %8d   (nothing heard)\n", name, quantum);
        return;
    }
    double sum = 0, worst = 0;
    for (const double e : errors) {
        sum += e;
        worst = std::max(worst, std::abs(e));
    }
    const auto [lo, hi] = std::minmax_element(errors.begin(), errors.end());
    std::printf("%-24s %8d %+10.2f %10.2f %10.2f %7zu\n", name, quantum,
                sum / double(errors.size()), worst, (*hi - *lo) / 2, errors.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // 30 clicks by default: mpv's readings are compared as means.
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 16;
    kelvari::test::PrivatePipeWire session({"sink_a"});
    if (!session.running()) {
        std::fprintf(stderr, "no PipeWire session could be started\n");
        return 1;
    }
    // At the tracks' own rate by default, so that nothing resamples.
    const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    session.force("rate", rate);
    const std::string clicks = session.file("clicks.wav");
    kelvari::test::write_click_track(clicks, seconds + 1);
    const struct {
        const char* name;
        const char* sdl_driver; // nullptr: the native output
    } paths[] = {{"native PipeWire", nullptr},
                 {"SDL through PulseAudio", "pulseaudio"},
                 {"SDL through PipeWire", "pipewire"}};
    std::printf("%-24s %8s %10s %10s %10s %7s\n", "output", "quantum", "mean ms", "worst ms",
                "spread ms", "clicks");
    const auto listen = std::chrono::milliseconds(seconds * 1000);
    for (const int quantum : {256, 1024, 2048}) {
        session.force("quantum", quantum);
        for (const auto& path : paths) {
            if (path.sdl_driver)
                ::setenv("SDL_AUDIODRIVER", path.sdl_driver, 1);
            else
                ::unsetenv("SDL_AUDIODRIVER");
            kelvari::test::SinkProbe probe("sink_a");
            kelvari::test::wait_until([&] { return probe.buffers() > 0; }, 5s);
            if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
                std::printf("%-24s %8d   (does not open)\n", path.name, quantum);
                continue;
            }
            const auto errors = kelvari::test::heard_position_errors(clicks, probe, listen);
            BASS_Free();
            print_row(path.name, quantum, errors);
        }
        if (kelvari::test::mpv_installed()) {
            kelvari::test::SinkProbe probe("sink_a");
            kelvari::test::wait_until([&] { return probe.buffers() > 0; }, 5s);
            const auto said =
                kelvari::test::mpv_said_clicks(clicks, session.file("mpv.sock"), listen);
            print_row("mpv (reference)", quantum,
                      kelvari::test::click_errors(said, probe.clicks()));
        }
    }
    ::unsetenv("SDL_AUDIODRIVER");
    session.force("quantum", 0);
    session.force("rate", 0);
    return 0;
}
