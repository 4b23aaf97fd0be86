// Decode speed: our decoder (FFmpeg decoding plus conversion to 16-bit stereo
// at 44100 Hz) against the ffmpeg program decoding the same 60-second MP3 to
// nothing. Prints the ratio of speeds; the budget is at least 0.9.
#include "bench_support.h"
#include "decoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const std::string& track() {
    static const std::string path =
        kelvari::bench::make_track("long60.mp3", 60, "-c:a libmp3lame -b:a 192k");
    return path;
}

double decode_once() {
    const auto t0 = std::chrono::steady_clock::now();
    auto decoder = kelvari::audio::Decoder::open(track());
    if (!decoder) throw std::runtime_error("cannot open " + track());
    std::vector<kelvari::audio::Sample> block;
    std::int64_t frames = 0;
    while (true) {
        block.clear();
        if (!decoder->decode_next(block)) break;
        frames += std::int64_t(block.size() / 2);
    }
    benchmark::DoNotOptimize(frames);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DecodeWholeMp3(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(decode_once());
    state.counters["x_realtime"] =
        benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeWholeMp3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    track(); // made once, before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio in one run: medians of both, same file, same machine state.
    std::vector<double> ours;
    for (int i = 0; i < 7; ++i)
        ours.push_back(decode_once());
    std::sort(ours.begin(), ours.end());
    const double ffmpeg = kelvari::bench::median_command_seconds(
        "ffmpeg -nostdin -v quiet -i '" + track() + "' -f null -", 7);
    // ffmpeg's own account of its decoding loop, without the program's start-up.
    const double loop = kelvari::bench::median_ffmpeg_rtime(track(), 7);
    const double median = ours[ours.size() / 2];
    std::printf("\nour decode of 60 s MP3:          %.1f ms (median of 7)\n", median * 1e3);
    std::printf("ffmpeg -f null, same file:       %.1f ms (whole command, median of 7)\n",
                ffmpeg * 1e3);
    std::printf("speed ratio ours/ffmpeg:         %.2f (budget >= 0.9)\n", ffmpeg / median);
    std::printf("ffmpeg's decoding loop alone:    %.1f ms (its -benchmark rtime, median of 7)\n",
                loop * 1e3);
    std::printf("speed ratio against that loop:   %.2f\n", loop / median);
    return 0;
}
