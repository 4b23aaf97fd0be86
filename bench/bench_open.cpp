// Opening a file and measuring its length, as adding files to the playlist
// does: create the stream, read its length in bytes and seconds, free it.
// 1000 different files per format; the budget is 1 ms a file for MP3, M4A and OGG.
#include "audio_library.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kFiles = 1000;

void open_and_measure(benchmark::State& state, const std::vector<std::string>& files) {
    std::size_t next = 0;
    for (auto _ : state) {
        const HSTREAM temp = BASS_StreamCreateFile(0, files[next].c_str(), 0, 0, 0);
        if (temp == 0) {
            state.SkipWithError("a file did not open");
            break;
        }
        const double seconds =
            BASS_ChannelBytes2Seconds(temp, BASS_ChannelGetLength(temp, BASS_POS_BYTE));
        benchmark::DoNotOptimize(seconds);
        BASS_StreamFree(temp);
        next = (next + 1) % files.size();
    }
}

std::vector<std::string> mp3_files, m4a_files, ogg_files; // made before any timing

void BM_OpenMp3(benchmark::State& state) {
    open_and_measure(state, mp3_files);
}
void BM_OpenM4a(benchmark::State& state) {
    open_and_measure(state, m4a_files);
}
void BM_OpenOgg(benchmark::State& state) {
    open_and_measure(state, ogg_files);
}
BENCHMARK(BM_OpenMp3)
    ->Iterations(kFiles)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenM4a)
    ->Iterations(kFiles)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenOgg)
    ->Iterations(kFiles)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Streams need a running engine; no sound card is needed to measure files.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 1;
    mp3_files = kelvari::bench::library("mp3", "-c:a libmp3lame -b:a 192k");
    m4a_files = kelvari::bench::library("m4a", "-c:a aac -b:a 192k");
    ogg_files = kelvari::bench::library("ogg", "-c:a libvorbis -q:a 5");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BASS_Free();
    return 0;
}
