// Memory while playing: plays a 10-minute MP3 through the engine to SDL's disk
// driver (into /dev/null, much faster than real time) and samples the resident
// size as it goes. Decoding runs a bounded distance ahead, so the figure must
// stay flat from the first second to the last.
#include "audio_library.h"
#include "bench_support.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::atomic<bool> ended{false};

} // namespace

int main() {
    const std::string track =
        kelvari::bench::make_track("long600.mp3", 600, "-c:a libmp3lame -b:a 192k");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 1;
    const HSTREAM h = BASS_StreamCreateFile(0, track.c_str(), 0, 0, 0);
    if (!h) return 1;
    BASS_ChannelSetSync(
        h, BASS_SYNC_END, 0, [](HSYNC, DWORD, DWORD, void*) { ended = true; }, nullptr);
    const long before = resident_kib();
    BASS_ChannelPlay(h, 0);
    long first = -1, peak = 0, last = 0;
    while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        last = resident_kib();
        if (first < 0 && BASS_ChannelGetPosition(h, 0) > 44100 * 4 * 5) first = last;
        peak = std::max(peak, last);
    }
    std::printf(
        "resident before play %ld KiB, after 5 s of audio %ld KiB, peak %ld KiB, at the end "
        "of 600 s %ld KiB\n",
        before, first, peak, last);
    BASS_Free();
    return 0;
}
